/*
 * Turns a JsonValue tree into JSON text by recursive descent. stringWithFragment resets the error
 * trace and both depth counters, then append_value dispatches on the value's kind to the
 * container, string and scalar writers, which all append to one growing string. Containers pass
 * through enter_container and leave_container, and a foreign value is replaced by its proxy,
 * counted in proxy_depth_ against kDepthCeiling. Any failure adds to the trace and makes every
 * caller up the chain return false, so the partial string is dropped and std::nullopt returned.
 * stringWithObject only decides whether the top value, or a proxy of it, is a container.
 */
#include "cloud/db_json_writer.h"

#include <algorithm>

#include "base/string_util.h"
#include "cloud/utf8.h"

namespace cloud {

// Both counters are reset so each call starts at zero whatever an earlier call left behind; the
// 128 bytes are only an initial reservation.
std::optional<std::string> DBJsonWriter::stringWithFragment(const JsonValue& value) {
  clearErrorTrace();
  depth_ = 0;
  proxy_depth_ = 0;
  std::string out;
  out.reserve(128);
  if (!append_value(value, &out))
    return std::nullopt;
  return out;
}

std::optional<std::string> DBJsonWriter::stringWithObject(const JsonValue& value) {
  if (value.is_object() || value.is_array())
    return stringWithFragment(value);
  // A chain of proxies that never reaches a container ends at the ceiling.
  const JsonValue* current = &value;
  std::optional<JsonValue> proxy;
  // Follows at most kDepthCeiling proxies. A value that is not foreign, or a foreign value without
  // a proxy, ends the walk and falls through to the error. The proxy is kept in an optional so
  // that current points at live storage after each hop.
  for (unsigned hops = 0; hops < kDepthCeiling; ++hops) {
    if (current->kind() != JsonValue::Kind::kForeign)
      break;
    std::optional<JsonValue> next = current->as_foreign().proxy_for_json();
    if (!next)
      break;
    proxy = std::move(next);
    current = &*proxy;
    if (current->is_object() || current->is_array())
      return stringWithFragment(*current);
  }
  // Nothing has been written at this point, so the trace is cleared and holds only this one error.
  clearErrorTrace();
  addErrorWithCode(kDBJsonErrorFragment, "Not valid type for JSON");
  return std::nullopt;
}

// Appends a line feed, then two spaces per level: at depth_ 2 this is a newline and four spaces.
void DBJsonWriter::append_indent(std::string* out) const {
  *out += '\n';
  out->append(2 * static_cast<size_t>(depth_), ' ');
}

bool DBJsonWriter::append_value(const JsonValue& value, std::string* out) {
  switch (value.kind()) {
    case JsonValue::Kind::kObject:
      return append_object(value.as_object(), out);
    case JsonValue::Kind::kArray:
      return append_array(value.as_array(), out);
    case JsonValue::Kind::kString:
      return append_string(value.as_string(), out);
    case JsonValue::Kind::kNumber:
      *out += value.as_number().to_string();
      return true;
    case JsonValue::Kind::kBool:
      *out += value.as_bool() ? "true" : "false";
      return true;
    case JsonValue::Kind::kNull:
      *out += "null";
      return true;
    case JsonValue::Kind::kForeign: {
      const JsonConvertible& foreign = value.as_foreign();
      // A foreign value is written as whatever its proxy is, which may itself be another foreign
      // value.
      std::optional<JsonValue> proxy = foreign.proxy_for_json();
      if (!proxy) {
        addErrorWithCode(kDBJsonErrorUnsupported,
                         "JSON serialisation not supported for " + foreign.type_name());
        return false;
      }
      // Proxies that keep answering with proxies stop at the ceiling.
      if (++proxy_depth_ > kDepthCeiling) {
        addErrorWithCode(kDBJsonErrorDepth, "Nested too deep");
        return false;
      }
      const bool written = append_value(*proxy, out);
      --proxy_depth_;
      return written;
    }
  }
  // Reached only for a kind outside the cases above; no error is added to the trace.
  return false;
}

bool DBJsonWriter::append_array(const JsonArray& array, std::string* out) {
  // When enter_container refuses, nothing of this array is appended and the failure propagates.
  if (!enter_container())
    return false;
  *out += '[';
  bool first = true;
  for (const JsonValue& element : array) {
    if (!first)
      *out += ',';
    first = false;
    // In readable form each element starts on its own line, so [1,2] at the top level is written
    // with each number on its own indented line.
    if (humanReadable_)
      append_indent(out);
    if (!append_value(element, out))
      return false;
  }
  // leave_container runs before the closing indent, so the bracket is indented at the depth the
  // writer returns to. An empty array stays "[]" with no line feed.
  leave_container();
  if (humanReadable_ && !array.empty())
    append_indent(out);
  *out += ']';
  return true;
}

bool DBJsonWriter::append_object(const JsonObject& object, std::string* out) {
  if (!enter_container())
    return false;
  *out += '{';
  // Entries are gathered as pointers, so sorting reorders them without copying keys or values and
  // without changing the object.
  std::vector<const JsonObject::Entry*> entries;
  entries.reserve(object.size());
  for (const JsonObject::Entry& entry : object.entries())
    entries.push_back(&entry);
  if (sortKeys_) {
    // std::string's < compares bytes as unsigned values: "B" sorts before "a", and "é" sorts after
    // "z".
    std::sort(
        entries.begin(), entries.end(),
        [](const JsonObject::Entry* a, const JsonObject::Entry* b) { return a->first < b->first; });
  }
  bool first = true;
  for (const JsonObject::Entry* entry : entries) {
    if (!first)
      *out += ',';
    first = false;
    if (humanReadable_)
      append_indent(out);
    // Each key is checked before anything of it is written; one bad key stops the whole object.
    if (!cloud_internal::is_valid_utf8(entry->first)) {
      addErrorWithCode(kDBJsonErrorUnsupported, "JSON object key must be string");
      return false;
    }
    append_string(entry->first, out);
    *out += humanReadable_ ? " : " : ":";
    // A failing value leaves its own error first, then this one naming the key, so the trace runs
    // from the innermost value outward.
    if (!append_value(entry->second, out)) {
      addErrorWithCode(kDBJsonErrorUnsupported,
                       "Unsupported value for key " + entry->first + " in object");
      return false;
    }
  }
  leave_container();
  if (humanReadable_ && !object.empty())
    append_indent(out);
  *out += '}';
  return true;
}

bool DBJsonWriter::append_string(const std::string& text, std::string* out) {
  if (!cloud_internal::is_valid_utf8(text)) {
    addErrorWithCode(kDBJsonErrorUnsupported,
                     "JSON serialisation not supported for text that is not UTF-8");
    return false;
  }
  *out += '"';
  // Fast path: when no byte needs escaping, the text is appended in one piece.
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == '"' || c == '\\';
  });
  if (plain) {
    *out += text;
  } else {
    for (const char c : text) {
      switch (c) {
        case '"':
          *out += "\\\"";
          break;
        case '\\':
          *out += "\\\\";
          break;
        case '\b':
          *out += "\\b";
          break;
        case '\t':
          *out += "\\t";
          break;
        case '\n':
          *out += "\\n";
          break;
        case '\f':
          *out += "\\f";
          break;
        case '\r':
          *out += "\\r";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) {
            *out += string_format("\\u%04x", static_cast<unsigned>(c));
          } else {
            *out += c;
          }
      }
    }
  }
  *out += '"';
  return true;
}

}  // namespace cloud
