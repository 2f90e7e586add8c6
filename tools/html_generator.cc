/*
 * Generates a seeded, repeatable HTML page of at least min_bytes that resembles a local-history
 * blog. PageWriter appends everything to one string: a fixed head, then whole articles until the
 * size is reached, then a footer. Articles are built from small grammar routines (sentence,
 * clause, noun phrase) that draw words from the lists below or invent rare words. All of these
 * routines share one GeneratorRandom. The text therefore depends on the exact sequence of draws,
 * and reordering, adding or removing any draw changes everything generated after it.
 */
#include "tools/html_generator.h"

#include <iterator>
#include <string_view>
#include <vector>

#include "tools/generator_random.h"

namespace {

// Word classes of the common vocabulary, drawn uniformly; the rare words
// (rare_word below) give the long tail of real text.
constexpr std::string_view kDeterminers[] = {"the",  "a",   "this", "their",   "its",     "every",
                                             "each", "our", "some", "that",    "another", "no",
                                             "his",  "her", "one",  "several", "many",    "most"};
constexpr std::string_view kAdjectives[] = {
    "new",         "old",      "small",     "large",    "early",      "local",      "public",
    "long",        "great",    "little",    "high",     "different",  "important",  "open",
    "young",       "clear",    "quiet",     "northern", "southern",   "narrow",     "wide",
    "careful",     "simple",   "common",    "final",    "recent",     "modern",     "ancient",
    "wooden",      "broken",   "hidden",    "heavy",    "bright",     "distant",    "familiar",
    "strange",     "natural",  "political", "economic", "historical", "practical",  "original",
    "traditional", "regional", "seasonal",  "coastal",  "rural",      "industrial", "difficult",
    "steady",      "gentle",   "rapid",     "bitter",   "warm",       "cold",       "green",
    "grey",        "golden",   "silent",    "crowded",  "empty",      "whole",      "private"};
constexpr std::string_view kNouns[] = {
    "time",     "year",     "people",     "way",        "day",        "man",       "world",
    "life",     "hand",     "part",       "child",      "place",      "work",      "week",
    "case",     "point",    "government", "company",    "number",     "group",     "problem",
    "fact",     "house",    "river",      "valley",     "city",       "village",   "road",
    "bridge",   "harbour",  "market",     "station",    "school",     "church",    "library",
    "garden",   "field",    "forest",     "mountain",   "island",     "coast",     "winter",
    "summer",   "morning",  "evening",    "letter",     "story",      "report",    "council",
    "family",   "teacher",  "farmer",     "engineer",   "merchant",   "traveller", "history",
    "language", "music",    "railway",    "factory",    "ship",       "crew",      "storm",
    "harvest",  "festival", "museum",     "collection", "journey",    "century",   "decade",
    "border",   "province", "region",     "population", "trade",      "industry",  "water",
    "light",    "stone",    "wall",       "door",       "window",     "table",     "book",
    "map",      "survey",   "record",     "archive",    "photograph", "painting",  "tower",
    "castle",   "estate",   "parish",     "district",   "street",     "square",    "canal"};
constexpr std::string_view kVerbs[] = {
    "was",       "had",       "made",      "took",       "found",      "gave",       "saw",
    "became",    "built",     "opened",    "closed",     "followed",   "reached",    "crossed",
    "described", "recorded",  "travelled", "visited",    "changed",    "moved",      "carried",
    "brought",   "held",      "kept",      "left",       "joined",     "replaced",   "restored",
    "supported", "produced",  "served",    "covered",    "divided",    "surrounded", "connected",
    "examined",  "published", "collected", "remembered", "discovered", "abandoned",  "repaired",
    "expanded",  "protected", "dominated", "welcomed",   "watched",    "shaped"};
constexpr std::string_view kPrepositions[] = {"of",      "in",     "to",     "for",     "with",
                                              "on",      "at",     "from",   "by",      "after",
                                              "before",  "along",  "across", "near",    "under",
                                              "between", "during", "beyond", "through", "towards"};
constexpr std::string_view kAdverbs[] = {
    "also",      "later",     "still",   "often",      "soon",       "then",
    "never",     "already",   "slowly",  "quickly",    "finally",    "largely",
    "gradually", "carefully", "briefly", "eventually", "frequently", "rarely"};
constexpr std::string_view kConjunctions[] = {"and",  "but",   "while", "although", "because",
                                              "when", "until", "as",    "so",       "since"};
// person() indexes this array by position. The first 16 entries serve as given names and the last
// 16 as surnames, so the list must keep 32 entries in that split.
constexpr std::string_view kNames[] = {
    "Margaret",  "Thomas",   "Eleanor",   "William",   "Harriet", "Samuel",    "Agnes",
    "Henry",     "Beatrice", "Edward",    "Clara",     "Arthur",  "Florence",  "Walter",
    "Edith",     "George",   "Ashworth",  "Bramley",   "Carrow",  "Dunmore",   "Fenwick",
    "Garside",   "Holloway", "Kendrick",  "Lindqvist", "Marlow",  "Northcott", "Pemberton",
    "Radcliffe", "Stanhope", "Thornbury", "Whitlock"};
constexpr std::string_view kPlaces[] = {
    "Alderbury", "Brackwater", "Coldharbour",  "Dunsfold",      "Elmstead",  "Farrowdale",
    "Greywick",  "Hollins",    "Ivybridge",    "Kestrel Point", "Longmere",  "Millbrook",
    "Northwold", "Oakhanger",  "Pendle Cross", "Ravensholt",    "Saltmarsh", "Thistleford"};
// Indexed directly by a month number from 0 to 11.
constexpr std::string_view kMonths[] = {"January",   "February", "March",    "April",
                                        "May",       "June",     "July",     "August",
                                        "September", "October",  "November", "December"};

// Syllable parts of the rarer words, which real prose is full of and which
// keep the vocabulary from being as small as the lists above.
constexpr std::string_view kOnsets[] = {"",   "b",  "c",  "d",   "f",  "g",  "h",  "l",
                                        "m",  "n",  "p",  "r",   "s",  "t",  "v",  "w",
                                        "br", "ch", "cl", "cr",  "dr", "fl", "gr", "pl",
                                        "pr", "sh", "st", "str", "th", "tr", "wh", "sc"};
// rare_word decodes spellings using the sizes of kOnsets, kVowels and kCodas. Adding or removing a
// part changes the spelling of every rare word.
constexpr std::string_view kVowels[] = {"a",  "e",  "i",  "o",  "u", "ai",
                                        "ea", "ee", "ou", "oa", "y", "ie"};
constexpr std::string_view kCodas[] = {"",   "n",  "r",  "s",  "t",  "l",  "m",  "nd", "nt",
                                       "st", "rt", "ck", "ng", "rd", "ll", "ss", "th", "x"};

// N is deduced from the array's own size, so each list is drawn uniformly with no separate count
// to keep in step.
template <size_t N>
std::string_view pick(GeneratorRandom& random, const std::string_view (&words)[N]) {
  return words[random.below(N)];
}

class PageWriter {
 public:
  explicit PageWriter(uint64_t seed) : random_(seed) {}

  // The size is checked only between articles, so the page overshoots by up to one article plus
  // the footer. With min_bytes 0 it holds the head and footer only. The footer's place name is one
  // more draw from the shared generator.
  std::string page(size_t min_bytes) {
    head();
    while (out_.size() < min_bytes)
      article();
    out_ += "</main>\n<footer class=\"site-footer\">\n<p>Published by the ";
    out_ += pick(random_, kPlaces);
    out_ += " Historical Society. Text and photographs may be reused with credit.</p>\n";
    out_ += "</footer>\n</body>\n</html>\n";
    // Moves the text out. The writer is built fresh for each page by generate_html.
    return std::move(out_);
  }

 private:
  void head() {
    out_ +=
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<title>Notes from the Valley: Local History and Travel</title>\n"
        "<link rel=\"stylesheet\" href=\"/static/css/site.css\">\n<style>\n"
        "body { font-family: Georgia, serif; margin: 0; color: #222; background: #fdfcf8; }\n"
        ".site-header { background: #2d4a3e; color: #fff; padding: 12px 24px; }\n"
        ".site-header a { color: #fff; text-decoration: none; margin-right: 16px; }\n"
        "article { max-width: 720px; margin: 24px auto; padding: 0 16px; }\n"
        "article h2 { font-size: 1.6em; margin-bottom: 4px; }\n"
        ".byline { color: #666; font-size: 0.9em; }\n"
        "table.data { border-collapse: collapse; margin: 12px 0; }\n"
        "table.data td, table.data th { border: 1px solid #ccc; padding: 4px 8px; }\n"
        ".site-footer { border-top: 1px solid #ddd; padding: 16px 24px; color: #777; }\n"
        "</style>\n</head>\n<body>\n<header class=\"site-header\">\n<nav>\n";
    // The navigation makes no draws, so the head is the same for every seed.
    for (const std::string_view place : kPlaces) {
      out_ += "<a href=\"/places/";
      slug(place);
      out_ += "/\">";
      out_ += place;
      out_ += "</a>\n";
    }
    out_ += "</nav>\n</header>\n<main id=\"content\">\n";
  }

  // The id runs from 1000 to 90999 and appears in both the element id and the link.
  void article() {
    const uint32_t id = 1000 + random_.below(90000);
    out_ += "<article class=\"post\" id=\"post-" + std::to_string(id) + "\">\n<h2><a href=\"/";
    // The title is generated in place, copied out, and cut off again. This lets its slug be
    // written into the href first and the title text after it. "The Quiet Harbour of Kestrel
    // Point" gives "the-quiet-harbour-of-kestrel-point-<id>.html".
    const size_t title_start = out_.size();
    title();
    std::string title_text = out_.substr(title_start);
    out_.resize(title_start);
    slug(title_text);
    out_ += "-" + std::to_string(id) + ".html\">" + title_text + "</a></h2>\n";
    out_ += "<p class=\"byline\">By <span class=\"author\">";
    person();
    // Year 1998 to 2023. Days stop at 28, so every month is valid. month is 0-based for kMonths
    // and +1 for the datetime attribute, where two() pads it to "03".
    const uint32_t year = 1998 + random_.below(26);
    const uint32_t month = random_.below(12);
    const uint32_t day = 1 + random_.below(28);
    out_ += "</span> on <time datetime=\"" + std::to_string(year) + "-" + two(month + 1) + "-" +
            two(day) + "\">" + std::string(kMonths[month]) + " " + std::to_string(day) + ", " +
            std::to_string(year) + "</time></p>\n";
    // Each article has 4 to 11 paragraphs of 2 to 9 sentences.
    const uint32_t paragraphs = 4 + random_.below(8);
    for (uint32_t i = 0; i < paragraphs; ++i) {
      out_ += "<p>";
      const uint32_t sentences = 2 + random_.below(8);
      for (uint32_t s = 0; s < sentences; ++s) {
        if (s > 0)
          out_ += ' ';
        sentence();
      }
      out_ += "</p>\n";
      // After each paragraph the extras are drawn in this fixed order, with chances of 1 in 6, 1
      // in 12 and 1 in 10.
      if (random_.below(6) == 0)
        figure(year);
      if (random_.below(12) == 0)
        list();
      if (random_.below(10) == 0)
        table();
    }
    out_ += "<p class=\"tags\">Filed under ";
    // Three tags, which may repeat. Separators go after the first two only.
    for (int i = 0; i < 3; ++i) {
      const std::string_view tag = pick(random_, kNouns);
      out_ += "<a rel=\"tag\" href=\"/tags/";
      out_ += tag;
      out_ += "\">";
      out_ += tag;
      out_ += i < 2 ? "</a>, " : "</a>";
    }
    out_ += "</p>\n</article>\n";
  }

  // A photograph as content systems store them: under a hashed file name,
  // with its size and a caption.
  void figure(uint32_t year) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += "<figure class=\"photo\">\n<img src=\"/media/" + std::to_string(year) + "/";
    // The file name is the low 48 bits of one draw, written as 12 hex digits, lowest nibble first.
    uint64_t name = random_.next();
    for (int i = 0; i < 12; ++i, name >>= 4)
      out_ += kHex[name & 15];
    // Width runs from 480 to 944 in steps of 16. Height is 2/4 or 3/4 of the width: 640 with
    // factor 3 gives 480.
    const uint32_t width = 480 + 16 * random_.below(30);
    const uint32_t height = width * (2 + random_.below(2)) / 4;
    out_ += ".jpg\" width=\"" + std::to_string(width) + "\" height=\"" + std::to_string(height) +
            "\" loading=\"lazy\" alt=\"\">\n<figcaption>";
    phrase_noun();
    out_ += ' ';
    out_ += pick(random_, kPrepositions);
    out_ += ' ';
    out_ += pick(random_, kPlaces);
    // The caption's year lies 0 to 89 years before the article's year.
    out_ += ", " + std::to_string(year - random_.below(90)) + ".</figcaption>\n</figure>\n";
  }

  void title() {
    out_ += "The ";
    capitalised(pick(random_, kAdjectives));
    out_ += ' ';
    capitalised(pick(random_, kNouns));
    out_ += " of ";
    out_ += pick(random_, kPlaces);
  }

  void list() {
    out_ += "<ul class=\"notes\">\n";
    // Each list has 3 to 6 items.
    const uint32_t items = 3 + random_.below(4);
    for (uint32_t i = 0; i < items; ++i) {
      out_ += "<li>";
      phrase_noun();
      out_ += ' ';
      out_ += pick(random_, kPrepositions);
      out_ += ' ';
      out_ += pick(random_, kPlaces);
      out_ += "</li>\n";
    }
    out_ += "</ul>\n";
  }

  void table() {
    out_ += "<table class=\"data\">\n<tr><th>Year</th><th>";
    capitalised(pick(random_, kNouns));
    out_ += "</th><th>";
    capitalised(pick(random_, kNouns));
    out_ += "</th></tr>\n";
    // The start year runs from 1850 to 1969, over 4 to 9 rows, each ten years on.
    uint32_t year = 1850 + random_.below(120);
    const uint32_t rows = 4 + random_.below(6);
    for (uint32_t i = 0; i < rows; ++i) {
      // Drawn one at a time, in the order the first inputs were made with:
      // within one expression the order is the compiler's, which differs
      // between processors and would change the text.
      const uint32_t tenths = random_.below(10);
      const uint32_t whole = random_.below(100);
      const uint32_t count = random_.below(5000);
      out_ += "<tr><td>" + std::to_string(year) + "</td><td>" + std::to_string(count) +
              "</td><td>" + std::to_string(whole) + "." + std::to_string(tenths) + "</td></tr>\n";
      year += 10;
    }
    out_ += "</table>\n";
  }

  // One sentence from a handful of clause shapes.
  void sentence() {
    // start marks the sentence's first byte so it can be capitalised once the whole sentence is
    // written. Case 2 starts with a lowercase preposition, and case 4 already starts with a
    // capitalised name.
    const size_t start = out_.size();
    switch (random_.below(6)) {
      case 0:
        clause();
        break;
      case 1:
        clause();
        out_ += ", ";
        out_ += pick(random_, kConjunctions);
        out_ += ' ';
        clause();
        break;
      case 2:
        out_ += pick(random_, kPrepositions);
        out_ += ' ';
        phrase_noun();
        out_ += ", ";
        clause();
        break;
      case 3:
        out_ += "In ";
        out_ += std::to_string(1800 + random_.below(220));
        out_ += ", ";
        clause();
        break;
      case 4:
        person();
        out_ += ' ';
        out_ += pick(random_, kVerbs);
        out_ += ' ';
        phrase_noun();
        out_ += ' ';
        out_ += pick(random_, kPrepositions);
        out_ += " <a href=\"/places/";
        {
          const std::string_view place = pick(random_, kPlaces);
          slug(place);
          out_ += "/\">";
          out_ += place;
        }
        out_ += "</a>";
        break;
      default:
        clause();
        out_ += " ";
        out_ += pick(random_, kPrepositions);
        out_ += ' ';
        phrase_noun();
        break;
    }
    // One sentence in 12 ends with a question mark.
    out_ += random_.below(12) == 0 ? "?" : ".";
    // Only a lowercase ASCII first byte is changed. Subtracting 32 maps 'a' to 'A'.
    if (out_[start] >= 'a' && out_[start] <= 'z')
      out_[start] = static_cast<char>(out_[start] - 32);
  }

  void clause() {
    phrase_noun();
    if (random_.below(3) == 0) {
      out_ += ' ';
      out_ += pick(random_, kAdverbs);
    }
    out_ += ' ';
    // 40% of verbs are a rare word plus "ed", such as a spelling like "brent" becoming "brented".
    if (random_.below(100) < 40) {
      rare_word();
      out_ += "ed";
    } else {
      out_ += pick(random_, kVerbs);
    }
    out_ += ' ';
    phrase_noun();
    if (random_.below(2) == 0) {
      out_ += ' ';
      out_ += pick(random_, kPrepositions);
      out_ += ' ';
      phrase_noun();
    }
  }

  void phrase_noun() {
    // One noun phrase in 8 opens with a hedged number instead of a determiner.
    if (random_.below(8) == 0) {
      number();
    } else {
      out_ += pick(random_, kDeterminers);
    }
    out_ += ' ';
    // Half the phrases get a modifier, rare 55% of the time. The head noun is also rare 55% of the
    // time, and one in 4 gets a plain "s".
    if (random_.below(2) == 0) {
      if (random_.below(100) < 55) {
        rare_word();
      } else {
        out_ += pick(random_, kAdjectives);
      }
      out_ += ' ';
    }
    if (random_.below(100) < 55) {
      rare_word();
    } else {
      out_ += pick(random_, kNouns);
    }
    if (random_.below(4) == 0)
      out_ += 's';
  }

  // A word of the rare vocabulary: its
  // spelling follows from the rank alone, so it recurs like a real word.
  void rare_word() {
    // Ranks fall off roughly as 1/rank (Zipf's law): a uniform bit count,
    // then a uniform rank below that power of two.
    uint32_t rank = random_.below(1u << (8 + random_.below(10)));
    // A throwaway generator seeded with the rank gives each rank one fixed spelling, independent
    // of random_. With bit counts of 8 to 17, ranks stay below 131072.
    uint64_t spelling = GeneratorRandom(rank).next();
    // The draw is read as mixed-radix digits: 3 for the syllable count, then 32 onsets, 12 vowels
    // and 18 codas per syllable. Empty onsets and codas allow shapes like "a" or "ee".
    const uint32_t syllables = 1 + static_cast<uint32_t>(spelling % 3);
    spelling /= 3;
    for (uint32_t i = 0; i < syllables; ++i) {
      out_ += kOnsets[spelling % std::size(kOnsets)];
      spelling /= std::size(kOnsets);
      out_ += kVowels[spelling % std::size(kVowels)];
      spelling /= std::size(kVowels);
      out_ += kCodas[spelling % std::size(kCodas)];
      spelling /= std::size(kCodas);
    }
  }

  // A count as prose writes it: "some 2,450", "nearly 38".
  void number() {
    constexpr std::string_view kHedges[] = {"some", "nearly", "about", "over", "almost", "exactly"};
    out_ += kHedges[random_.below(6)];
    out_ += ' ';
    // n lies below 2^(4..17), so at most 131071. One comma is therefore always enough.
    const uint32_t n = random_.below(1u << (4 + random_.below(14)));
    // Pads the part below a thousand to three digits: 2450 gives "2,450" and 1005 gives "1,005".
    if (n >= 1000) {
      out_ += std::to_string(n / 1000) + ",";
      const uint32_t rest = n % 1000;
      out_ += (rest < 100 ? (rest < 10 ? "00" : "0") : "") + std::to_string(rest);
    } else {
      out_ += std::to_string(n);
    }
  }

  void person() {
    out_ += kNames[random_.below(16)];
    out_ += ' ';
    out_ += kNames[16 + random_.below(16)];
  }

  // Expects a non-empty word starting with a lowercase ASCII letter, as every entry of kAdjectives
  // and kNouns does.
  void capitalised(std::string_view word) {
    out_ += static_cast<char>(word[0] - 32);
    out_ += word.substr(1);
  }

  // "Kestrel Point" -> "kestrel-point".
  void slug(std::string_view text) {
    for (const char c : text) {
      if (c >= 'A' && c <= 'Z') {
        out_ += static_cast<char>(c + 32);
      } else if (c == ' ') {
        out_ += '-';
      } else {
        out_ += c;
      }
    }
  }

  // Pads to two digits: 7 gives "07".
  static std::string two(uint32_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

  // The single generator behind every choice on the page, drawn from in the order of the calls.
  GeneratorRandom random_;
  std::string out_;
};

}  // namespace

std::string generate_html(size_t min_bytes, uint64_t seed) {
  return PageWriter(seed).page(min_bytes);
}
