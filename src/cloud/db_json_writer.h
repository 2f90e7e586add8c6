#ifndef CLOUD_DB_JSON_WRITER_H_
#define CLOUD_DB_JSON_WRITER_H_

#include <optional>
#include <string>

#include "cloud/db_json_base.h"
#include "cloud/json_value.h"

namespace cloud {

// Writes JSON values as compact text, or indented by two spaces per level
// with " : " between key and value (humanReadable), with object keys in
// their stored order or sorted (sortKeys, by their UTF-8 bytes, which is
// code point order). Strings are escaped only where JSON requires it: "/" and
// non-ASCII characters are written as they are.
//
// Reusable; one thread at a time.
class DBJsonWriter : public DBJsonBase {
 public:
  DBJsonWriter() = default;

  // Any value; std::nullopt with the trace on failure.
  std::optional<std::string> stringWithFragment(const JsonValue& value);
  // An object or an array (a foreign object stands in by its proxy); any
  // other value fails with code 4 "Not valid type for JSON".
  std::optional<std::string> stringWithObject(const JsonValue& value);

  bool humanReadable() const { return humanReadable_; }
  void setHumanReadable(bool on) { humanReadable_ = on; }
  bool sortKeys() const { return sortKeys_; }
  void setSortKeys(bool on) { sortKeys_ = on; }

 private:
  bool append_value(const JsonValue& value, std::string* out);
  bool append_array(const JsonArray& array, std::string* out);
  bool append_object(const JsonObject& object, std::string* out);
  bool append_string(const std::string& text, std::string* out);
  void append_indent(std::string* out) const;

  unsigned proxy_depth_ = 0;
  bool humanReadable_ = false;
  bool sortKeys_ = false;
};

}  // namespace cloud

#endif  // CLOUD_DB_JSON_WRITER_H_
