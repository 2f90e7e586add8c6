/*
 * Serialises any Node subclass to JSON, XML or a template map, and reads JSON back into it, by
 * walking the NodeElement table that elements() returns up to the kEndElement record. Each
 * record's type decides how its field is reached: ints through get_int and set_int, other scalars
 * and vectors through get or get_mutable cast to the C++ type the code names, and children through
 * child_count, child and adopt, recursing into each child's own table. Doubles that are not finite
 * become JSON null and come back as NaN. Strings are made valid UTF-8 on the way out when needed
 * and always on the way in. replace_invalid_utf8 walks the same tables to clean strings in place.
 */
#include "corvalane/document/node.h"

#include <jansson.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

#include "base/check.h"
#include "base/logging.h"
#include "corvalane/document/utf8_text.h"
#include "mustache/array.h"
#include "mustache/hash_map.h"
#include "mustache/object.h"

namespace {

// T must be the type the record's code names; node_element sets the code and the accessor
// together, so the cast back from the untyped pointer matches.
template <typename T>
const T& field_value(const NodeElement& element, const Node& node) {
  return *static_cast<const T*>(element.field.get(node));
}

template <typename T>
T& mutable_field(const NodeElement& element, Node& node) {
  return *static_cast<T*>(element.field.get_mutable(node));
}

// The default text-stream form of a double (six significant digits), in the
// classic locale whatever the program's locale is.
std::string stream_double(double value) {
  std::ostringstream out;
  // The classic locale keeps '.' as the decimal separator under any program locale; 0.123456789
  // writes as "0.123457" and 1e20 as "1e+20".
  out.imbue(std::locale::classic());
  out << value;
  return out.str();
}

// The JSON library cannot write NaN or infinities (it would drop the
// member); they are written as null and read back as NaN.
json_t* json_double(double value) {
  return std::isfinite(value) ? json_real(value) : json_null();
}

// Pairs with json_double: a null written for a NaN or an infinity reads back as NaN. As the header
// states, other values of the wrong kind read as 0.0.
double double_value(const json_t* value) {
  if (json_is_null(value))
    return std::numeric_limits<double>::quiet_NaN();
  return json_real_value(value);
}

// Strings are written with their full length, so an embedded NUL survives,
// and made valid UTF-8 as a last resort: text normally enters a document
// already valid, but a string the library refuses must not vanish.
json_t* json_text(const std::string& text) {
  // Valid text, the usual case, is written straight from the original buffer; only invalid text is
  // copied and repaired.
  if (document_internal::is_valid_utf8(text))
    return json_stringn(text.data(), text.size());
  const std::string valid = document_internal::make_valid_utf8(text);
  return json_stringn(valid.data(), valid.size());
}

void log_no_table() {
  CV_LOG(kFatal) << "Assert failed: element != __null. ";
}

std::string xml_escape(std::string text) {
  static const char* const kEntities[][2] = {
      {"&", "&amp;"}, {"'", "&apos;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"},
  };
  // One pass per character, ampersands first, each resuming after the text
  // it inserted, so no entity is escaped twice.
  for (const auto& [from, to] : kEntities) {
    const std::string entity = to;
    // For "a&b<c", the ampersand pass gives "a&amp;b<c" and resumes five bytes on, past the
    // inserted "&amp;". The '<' pass then gives "a&amp;b&lt;c", and since ampersands were already
    // done, the '&' of "&lt;" is never escaped again.
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + entity.size())) {
      text.replace(at, 1, entity);
    }
  }
  return text;
}

}  // namespace

std::string Node::json() {
  json_t* object = json_node();
  // JSON_PRESERVE_ORDER keeps the keys in table order. The returned buffer is allocated by the
  // library and freed below, after it has been copied into result.
  char* text = json_dumps(object, JSON_PRESERVE_ORDER);
  // The object is released whether or not dumping succeeded, so neither path leaks the tree.
  json_decref(object);
  if (text == nullptr)
    return "";
  std::string result(text);
  free(text);
  result += "\n";
  return result;
}

json_t* Node::json_node() const {
  json_t* object = json_object();
  const NodeElement* element = elements();
  // With no table, log_no_table reports it and an empty object is produced.
  if (element == nullptr) {
    log_no_table();
    return object;
  }
  for (; element->type != kEndElement; ++element) {
    const char* name = element->name.c_str();
    switch (element->type) {
      case kIntElement:
        json_object_set_new(object, name, json_integer(element->field.get_int(*this)));
        break;
      case kInt64Element:
        // The library's integers are signed 64-bit: the same 64 bits.
        json_object_set_new(
            object, name,
            json_integer(static_cast<json_int_t>(field_value<uint64_t>(*element, *this))));
        break;
      case kDoubleElement:
        json_object_set_new(object, name, json_double(field_value<double>(*element, *this)));
        break;
      case kStringElement:
        json_object_set_new(object, name, json_text(field_value<std::string>(*element, *this)));
        break;
      case kDoubleVectorElement: {
        json_t* array = json_array();
        for (double value : field_value<std::vector<double>>(*element, *this)) {
          // Each entry goes through json_double, so a NaN becomes null instead of being dropped,
          // and the array keeps its length and positions.
          json_array_append_new(array, json_double(value));
        }
        json_object_set_new(object, name, array);
        break;
      }
      case kInt64VectorElement: {
        json_t* array = json_array();
        for (uint64_t value : field_value<std::vector<uint64_t>>(*element, *this)) {
          // This is the same 64-bit reinterpretation as the scalar case: 18446744073709551615 is
          // written as -1, and the cast on reading turns it back.
          json_array_append_new(array, json_integer(static_cast<json_int_t>(value)));
        }
        json_object_set_new(object, name, array);
        break;
      }
      case kNodeVectorElement: {
        json_t* array = json_array();
        const size_t count = element->field.child_count(*this);
        for (size_t i = 0; i < count; ++i) {
          json_array_append_new(array, element->field.child(*this, i)->json_node());
        }
        json_object_set_new(object, name, array);
        break;
      }
      case kNodeElement:
        // A null single child leaves the key out entirely; on reading, an absent key leaves the
        // child as the constructor made it.
        if (element->field.child_count(*this) != 0) {
          json_object_set_new(object, name, element->field.child(*this, 0)->json_node());
        }
        break;
      default:
        CV_SOFT_CHECK(false);
        break;
    }
  }
  return object;
}

bool Node::parse_json(json_t* value) {
  for (void* it = json_object_iter(value); it != nullptr; it = json_object_iter_next(value, it)) {
    // Keys are compared byte for byte over their full length.
    const std::string_view name(json_object_iter_key(it), json_object_iter_key_len(it));
    json_t* member = json_object_iter_value(it);
    const NodeElement* element = elements();
    if (element == nullptr) {
      log_no_table();
      return true;
    }
    for (; element->type != kEndElement; ++element) {
      if (element->name != name)
        continue;
      switch (element->type) {
        case kIntElement:
          // The 64-bit JSON integer is narrowed to 32 bits for the int or enumeration field; a
          // non-integer member reads as 0, as the header states.
          element->field.set_int(*this, static_cast<int32_t>(json_integer_value(member)));
          break;
        case kInt64Element:
          mutable_field<uint64_t>(*element, *this) =
              static_cast<uint64_t>(json_integer_value(member));
          break;
        case kDoubleElement:
          mutable_field<double>(*element, *this) = double_value(member);
          break;
        case kStringElement:
          // A value that is not a string leaves the field as it was.
          if (json_is_string(member)) {
            // json_string_length gives the full byte length, so an embedded NUL kept by json_text
            // survives the round trip; reading always passes through make_valid_utf8.
            mutable_field<std::string>(*element, *this) = document_internal::make_valid_utf8(
                std::string_view(json_string_value(member), json_string_length(member)));
          }
          break;
        case kDoubleVectorElement: {
          auto& values = mutable_field<std::vector<double>>(*element, *this);
          // The vector takes the JSON array's length, so existing entries are overwritten and
          // extra ones removed; a non-array member empties it, as the header states.
          values.resize(json_array_size(member), 0.0);
          for (size_t i = 0; i < values.size(); ++i)
            values[i] = double_value(json_array_get(member, i));
          break;
        }
        case kInt64VectorElement: {
          auto& values = mutable_field<std::vector<uint64_t>>(*element, *this);
          values.resize(json_array_size(member), 0);
          for (size_t i = 0; i < values.size(); ++i) {
            values[i] = static_cast<uint64_t>(json_integer_value(json_array_get(member, i)));
          }
          break;
        }
        case kNodeVectorElement:
          if (!CV_SOFT_CHECK(element->factory != nullptr))
            break;
          // Every array entry becomes a new child appended after any children already in the list,
          // so parsing into a filled node adds to it. The factory's reference is handed to adopt.
          for (size_t i = 0; i < json_array_size(member); ++i) {
            Node* child = element->factory();
            child->parse_json(json_array_get(member, i));
            element->field.adopt(*this, child);
          }
          break;
        case kNodeElement: {
          if (!CV_SOFT_CHECK(element->factory != nullptr))
            break;
          // Here adopt goes through replace_child, which releases a child already held before
          // storing the new one.
          Node* child = element->factory();
          child->parse_json(member);
          element->field.adopt(*this, child);
          break;
        }
        default:
          CV_SOFT_CHECK(false);
          break;
      }
    }
  }
  return true;
}

std::string Node::xml() const {
  const NodeElement* element = elements();
  if (element == nullptr)
    log_no_table();
  // The node's own node_name wraps its fields; children in a list write their own element inside
  // the list's element.
  std::string text = "<" + node_name() + ">\n";
  // The null test is repeated in the loop condition because this method continues after logging,
  // so a missing table gives just the open and close tags.
  for (; element != nullptr && element->type != kEndElement; ++element) {
    const std::string open = "<" + element->name + ">";
    const std::string close = "</" + element->name + ">\n";
    switch (element->type) {
      case kIntElement:
        text += open + std::to_string(element->field.get_int(*this)) + close;
        break;
      case kInt64Element:
        text += open + std::to_string(field_value<uint64_t>(*element, *this)) + close;
        break;
      case kDoubleElement:
        text += open + stream_double(field_value<double>(*element, *this)) + close;
        break;
      case kStringElement:
        text += open + xml_escape(field_value<std::string>(*element, *this)) + close;
        break;
      case kDoubleVectorElement:
        text += open + "\n";
        for (double value : field_value<std::vector<double>>(*element, *this)) {
          text += "<value>" + stream_double(value) + "</value>\n";
        }
        text += close;
        break;
      case kInt64VectorElement:
        text += open + "\n";
        for (uint64_t value : field_value<std::vector<uint64_t>>(*element, *this)) {
          text += "<value>" + std::to_string(value) + "</value>\n";
        }
        text += close;
        break;
      case kNodeVectorElement: {
        text += open + "\n";
        const size_t count = element->field.child_count(*this);
        for (size_t i = 0; i < count; ++i)
          text += element->field.child(*this, i)->xml();
        text += close;
        break;
      }
      case kNodeElement:
        // A single child is written under its own node name.
        if (element->field.child_count(*this) != 0)
          text += element->field.child(*this, 0)->xml();
        break;
      default:
        CV_SOFT_CHECK(false);
        break;
    }
  }
  text += "</" + node_name() + ">\n";
  return text;
}

mustache::HashMap* Node::mustache_hash_map() const {
  // The caller owns the returned map. Child lists become arrays of the children's own maps, built
  // recursively.
  auto* map = new mustache::HashMap;
  const NodeElement* element = elements();
  if (element == nullptr) {
    log_no_table();
    return map;
  }
  for (; element->type != kEndElement; ++element) {
    switch (element->type) {
      case kIntElement:
        map->set(element->name, new mustache::Value<int>(element->field.get_int(*this)));
        break;
      case kInt64Element:
        map->set(element->name,
                 new mustache::Value<unsigned long long>(field_value<uint64_t>(*element, *this)));
        break;
      case kDoubleElement:
        map->set(element->name, new mustache::Value<double>(field_value<double>(*element, *this)));
        break;
      case kStringElement:
        map->set(element->name,
                 new mustache::Value<std::string>(field_value<std::string>(*element, *this)));
        break;
      case kNodeVectorElement: {
        auto* array = new mustache::Array;
        const size_t count = element->field.child_count(*this);
        for (size_t i = 0; i < count; ++i)
          array->append(element->field.child(*this, i)->mustache_hash_map());
        map->set(element->name, array);
        break;
      }
      // Number lists and a single child get no entry, so a template cannot reach them through this
      // map.
      case kDoubleVectorElement:
      case kInt64VectorElement:
      case kNodeElement:
        break;
      default:
        CV_SOFT_CHECK(false);
        break;
    }
  }
  return map;
}

namespace document_internal {

// Strings are rewritten only when they fail the check, so valid text is left untouched. Both child
// lists and a single child are descended into, through child_count and child.
void replace_invalid_utf8(Node* node) {
  const NodeElement* element = node->elements();
  for (; element != nullptr && element->type != kEndElement; ++element) {
    if (element->type == kStringElement) {
      auto& text = mutable_field<std::string>(*element, *node);
      if (!is_valid_utf8(text))
        text = make_valid_utf8(text);
    } else if (element->type == kNodeVectorElement || element->type == kNodeElement) {
      const size_t count = element->field.child_count(*node);
      for (size_t i = 0; i < count; ++i)
        replace_invalid_utf8(element->field.child(*node, i));
    }
  }
}

}  // namespace document_internal
