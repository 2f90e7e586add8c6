#ifndef BASE_STRING_TABLE_H_
#define BASE_STRING_TABLE_H_

#include <map>
#include <string>

// Every user-visible text in one language, by key, with up to four arguments
// put in for the placeholders "$1" to "$4" ("$$" is one "$").
//
// The texts come from flat JSON files of the asset archive: "l10n/<language>_
// <REGION>.json", else "l10n/<language>.json", else "l10n/en.json". A member
// value is the key's text (null is the empty text; any other kind is an
// error).
//
// The process uses one table, instance(), built on first use with English and
// never changed afterwards, so any thread may look texts up without a lock.
// Tests make tables of their own with the constructor.
class StringTable {
 public:
  // The process-wide table. Building it throws what a bad language file throws
  // (std::runtime_error from the JSON wrappers); the next call tries again.
  static StringTable* instance();

  // Loads English, as instance() does.
  StringTable();
  StringTable(const StringTable&) = delete;
  StringTable& operator=(const StringTable&) = delete;
  ~StringTable();

  // Loads the best file for the pair: language lower-cased, region upper-cased.
  // Keys already present stay unless the file has them too.
  void set_language(const std::string& language, const std::string& region);

  // Loads one file of the archive into the table; false when the archive has
  // no file of that name. Throws std::runtime_error for a file that is not
  // JSON or whose values are not strings or null.
  bool load_language(const std::string& path);

  // The key's text with the placeholders put in; the empty text for a key the
  // table lacks. Arguments are inserted as they are (a "$1" inside one stays).
  // A "$" before any byte but 1-4 or "$" is kept with that byte; a trailing
  // "$" is dropped. Never changes the table.
  std::string get_string(const std::string& key,
                         const std::string& a1,
                         const std::string& a2 = std::string(),
                         const std::string& a3 = std::string(),
                         const std::string& a4 = std::string()) const;
  // The key's text for a text without placeholders to fill.
  std::string get_string(const std::string& key) const;

 private:
  std::map<std::string, std::string> strings_;
};

#endif  // BASE_STRING_TABLE_H_
