#ifndef CLOUD_DB_JSON_H_
#define CLOUD_DB_JSON_H_

#include <optional>
#include <string>
#include <string_view>

#include "cloud/db_json_base.h"
#include "cloud/db_json_parser.h"
#include "cloud/db_json_writer.h"
#include "cloud/json_value.h"

namespace cloud {

// One reader and one writer behind a single object; a failure copies the
// callee's trace into the facade's own. One thread at a time.
class DBJSON : public DBJsonBase {
 public:
  DBJSON();

  std::optional<std::string> stringWithObject(const JsonValue& value);
  std::optional<JsonValue> objectWithString(std::optional<std::string_view> text);

  // allowScalar picks the fragment form; on failure *error (when given)
  // receives the outermost error of the trace.
  std::optional<std::string> stringWithObject(const JsonValue& value,
                                              bool allowScalar,
                                              DBJsonError* error);
  std::optional<JsonValue> objectWithString(std::optional<std::string_view> text,
                                            bool allowScalar,
                                            DBJsonError* error);
  std::optional<std::string> stringWithFragment(const JsonValue& value, DBJsonError* error);
  std::optional<JsonValue> fragmentWithString(std::optional<std::string_view> text,
                                              DBJsonError* error);
  std::optional<std::string> stringWithObject(const JsonValue& value, DBJsonError* error);
  std::optional<JsonValue> objectWithString(std::optional<std::string_view> text,
                                            DBJsonError* error);

  // The parser's limit; setting it sets both.
  unsigned maxDepth() const { return parser_.maxDepth(); }
  void setMaxDepth(unsigned depth);
  bool humanReadable() const { return writer_.humanReadable(); }
  void setHumanReadable(bool on) { writer_.setHumanReadable(on); }
  bool sortKeys() const { return writer_.sortKeys(); }
  void setSortKeys(bool on) { writer_.setSortKeys(on); }

 private:
  void copy_trace(const DBJsonBase& from, DBJsonError* error);

  DBJsonWriter writer_;
  DBJsonParser parser_;
};

// One-shot forms, each with a fresh reader or writer. On failure they log
// the trace through the platform log and give std::nullopt.
std::optional<JsonValue> JSONValue(std::optional<std::string_view> text);
std::optional<JsonValue> JSONFragmentValue(std::optional<std::string_view> text);
std::optional<std::string> JSONRepresentation(const JsonValue& value);
std::optional<std::string> JSONFragment(const JsonValue& value);

}  // namespace cloud

#endif  // CLOUD_DB_JSON_H_
