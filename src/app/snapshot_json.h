#ifndef APP_SNAPSHOT_JSON_H_
#define APP_SNAPSHOT_JSON_H_

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

// A JSON value the screens build their snapshots from and read their taps'
// arguments with: null, a boolean, a number, a string, an array or an object
// (members kept sorted by name, so a snapshot's text is stable).
//
//   SnapshotJson row = SnapshotJson::object({{"title", "Model"}, {"value", "x"}});
//   row.set("selected", true);
//   row.dump();  // {"selected":true,"title":"Model","value":"x"}
//
// A plain value type; one thread at a time.
class SnapshotJson {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  using Array = std::vector<SnapshotJson>;
  using Object = std::map<std::string, SnapshotJson, std::less<>>;

  SnapshotJson() = default;
  SnapshotJson(std::nullptr_t) {}
  SnapshotJson(bool value) : kind_(Kind::kBool), bool_(value) {}
  SnapshotJson(int value) : kind_(Kind::kNumber), number_(value) {}
  SnapshotJson(int64_t value) : kind_(Kind::kNumber), number_(static_cast<double>(value)) {}
  SnapshotJson(uint64_t value) : kind_(Kind::kNumber), number_(static_cast<double>(value)) {}
  SnapshotJson(double value) : kind_(Kind::kNumber), number_(value) {}
  SnapshotJson(const char* value) : kind_(Kind::kString), string_(value) {}
  SnapshotJson(std::string value) : kind_(Kind::kString), string_(std::move(value)) {}
  SnapshotJson(std::string_view value) : kind_(Kind::kString), string_(value) {}
  SnapshotJson(Array value);
  SnapshotJson(Object value);

  static SnapshotJson array(std::initializer_list<SnapshotJson> items = {});
  static SnapshotJson object(
      std::initializer_list<std::pair<const std::string, SnapshotJson>> members = {});
  // std::nullopt when `text` is not one JSON value.
  static std::optional<SnapshotJson> parse(std::string_view text);

  Kind kind() const { return kind_; }
  bool is_null() const { return kind_ == Kind::kNull; }
  bool is_object() const { return kind_ == Kind::kObject; }
  bool is_array() const { return kind_ == Kind::kArray; }
  bool is_string() const { return kind_ == Kind::kString; }
  bool is_number() const { return kind_ == Kind::kNumber; }

  // Readers that never throw: a value of another kind gives the fallback.
  bool as_bool(bool fallback = false) const;
  double as_number(double fallback = 0.0) const;
  const std::string& as_string() const;  // empty for a non-string
  const Array& items() const;            // empty for a non-array
  const Object& members() const;         // empty for a non-object
  // The member, or a null value when absent or this is not an object.
  const SnapshotJson& operator[](std::string_view key) const;
  bool has(std::string_view key) const;

  // Makes this an object (dropping another kind) and sets the member.
  SnapshotJson& set(std::string key, SnapshotJson value);
  // Makes this an array (dropping another kind) and appends.
  SnapshotJson& push(SnapshotJson value);

  // Compact text; strings escaped so the text is safe inside <script> too
  // ("<", ">", "&" and U+2028/U+2029 written as \u escapes).
  std::string dump() const;

  bool operator==(const SnapshotJson& other) const;

 private:
  void dump_to(std::string* out) const;

  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  double number_ = 0.0;
  std::string string_;
  std::shared_ptr<Array> array_;
  std::shared_ptr<Object> object_;
};

}  // namespace app

#endif  // APP_SNAPSHOT_JSON_H_
