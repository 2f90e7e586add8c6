/*
 * Holds the texts of one language by key and fills their $1 to $4 placeholders on lookup. The
 * constructor marks its own table as under construction for the calling thread through
 * ConstructionScope, then loads English through set_language, and instance() hands that table to
 * any lookup made on the same thread meanwhile. set_language loads the first file that exists
 * among the region, language and English names. load_language merges one JSON object into
 * strings_, and get_string finds a key and runs its text through replace_string_placeholders.
 */
#include "base/string_table.h"

#include "base/asset_manager.h"
#include "base/file_asset.h"
#include "base/json.h"
#include "base/logging.h"
#include "base/string_util.h"

namespace {

// The table this thread is building, if any. Building reads the language file
// through the asset registry, and a registry that fails to load asks the table
// for its error text: that call must get the table as built so far, not wait
// for (or recurse into) its own construction.
thread_local StringTable* table_under_construction = nullptr;

// Sets the marker for its own lifetime and puts back the one it found, so the marker is restored
// even when loading throws.
class ConstructionScope {
 public:
  explicit ConstructionScope(StringTable* table) : previous_(table_under_construction) {
    table_under_construction = table;
  }
  ConstructionScope(const ConstructionScope&) = delete;
  ConstructionScope& operator=(const ConstructionScope&) = delete;
  ~ConstructionScope() { table_under_construction = previous_; }

 private:
  StringTable* previous_;
};

std::string replace_string_placeholders(const std::string& text,
                                        const std::string& a1,
                                        const std::string& a2,
                                        const std::string& a3,
                                        const std::string& a4) {
  // Indexed by the digit after "$" minus '1': in "$2 of $1" with a1 "3" and a2 "5", the result is
  // "5 of 3".
  const std::string* arguments[] = {&a1, &a2, &a3, &a4};
  std::string result;
  // A size guess only; a result longer than this just makes the string grow.
  result.reserve(text.size() + a1.size() + a2.size() + a3.size() + a4.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c != '$') {
      result += c;
      continue;
    }
    if (i + 1 == text.size())
      break;  // A trailing "$" is dropped.
    // Consumes the byte after "$" as well, so "$$1" gives "$1" rather than the first argument.
    char next = text[++i];
    if (next == '$') {
      result += '$';
    } else if (next >= '1' && next <= '4') {
      result += *arguments[next - '1'];
    } else {
      // Only four arguments exist; anything else is ordinary text.
      result += '$';
      result += next;
    }
  }
  return result;
}

}  // namespace

StringTable* StringTable::instance() {
  if (table_under_construction)
    return table_under_construction;
  static StringTable table;
  return &table;
}

StringTable::StringTable() {
  ConstructionScope scope(this);
  set_language("en", "");
}

StringTable::~StringTable() = default;

void StringTable::set_language(const std::string& language, const std::string& region) {
  std::string lang = downcase(language);
  std::string reg = upcase(region);
  // The constructor's call set_language("en", "") tries "l10n/en_.json" first, then finds
  // "l10n/en.json".
  if (load_language("l10n/" + lang + "_" + reg + ".json"))
    return;
  if (load_language("l10n/" + lang + ".json"))
    return;
  CV_LOG(kInfo) << "Falling back to English language resources.";
  // The result is ignored: if this file is also missing, the table keeps whatever it held.
  load_language("l10n/en.json");
}

bool StringTable::load_language(const std::string& path) {
  CV_LOG(kInfo) << "Searching for language resources for " << path;
  if (!AssetManager::file_exists(path))
    return false;
  CV_LOG(kInfo) << "Found language resources for " << path;

  json::Object object = json::Object::parse(AssetManager::find_file(path)->string());
  for (const std::string& key : object.keys()) {
    strings_[key] = object.value(key).get<std::string>();
  }
  return true;
}

std::string StringTable::get_string(const std::string& key) const {
  // Passes an empty first argument, so a "$1" in the text disappears: "$1 left" gives " left".
  return get_string(key, std::string());
}

std::string StringTable::get_string(const std::string& key,
                                    const std::string& a1,
                                    const std::string& a2,
                                    const std::string& a3,
                                    const std::string& a4) const {
  auto it = strings_.find(key);
  // A missing key still goes through the replacement, which turns the empty text into an empty
  // result.
  return replace_string_placeholders(it == strings_.end() ? std::string() : it->second, a1, a2, a3,
                                     a4);
}
