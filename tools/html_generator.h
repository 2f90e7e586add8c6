#ifndef TOOLS_HTML_GENERATOR_H_
#define TOOLS_HTML_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Writes a web page of English-like prose with real markup (head and style
// sheet, navigation, articles with headings, bylines, paragraphs, links,
// lists and tables) of at least `min_bytes` bytes, closed properly. Sentences
// follow simple grammatical patterns over a fixed vocabulary drawn with
// word-frequency skew, so a general compressor finds in it what it finds in a
// real page: bzip2 -9 shrinks it about four times.
//
// The same seed and size give the same bytes everywhere (integer arithmetic only).
std::string generate_html(size_t min_bytes, uint64_t seed);

#endif  // TOOLS_HTML_GENERATOR_H_
