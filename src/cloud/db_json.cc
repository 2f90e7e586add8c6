/*
 * Wraps one reader and one writer as a single JSON object, and offers one-shot conversions. Every
 * conversion on the facade goes through the two three-argument methods, which pick the fragment or
 * object form. On failure those methods copy the callee's trace into the facade's own, so
 * errorTrace reflects the last failed call. The one-shot functions instead build a fresh reader or
 * writer for each call, so they never see a facade's depth or formatting settings, and they log
 * the trace when they fail.
 */
#include "cloud/db_json.h"

#include "cloud/db_log.h"

namespace cloud {

DBJSON::DBJSON() {
  // Goes through setMaxDepth so the base, the parser and the writer all start with the same limit.
  setMaxDepth(kDefaultMaxDepth);
}

void DBJSON::setMaxDepth(unsigned depth) {
  DBJsonBase::setMaxDepth(depth);
  parser_.setMaxDepth(depth);
  writer_.setMaxDepth(depth);
}

void DBJSON::copy_trace(const DBJsonBase& from, DBJsonError* error) {
  // Cleared first so the trace holds only the failing call's errors, not those of earlier calls.
  clearErrorTrace();
  for (const DBJsonError& e : from.errorTrace())
    addErrorWithCode(e.code, e.message);
  // The last error is the outermost. For "[01]" the parser trace ends with code 3, "Expected value
  // while parsing array", and that is what *error receives; the inner code 2 number error stays in
  // errorTrace.
  if (error && !errorTrace().empty())
    *error = errorTrace().back();
}

std::optional<std::string> DBJSON::stringWithObject(const JsonValue& value) {
  return stringWithObject(value, false, nullptr);
}

std::optional<JsonValue> DBJSON::objectWithString(std::optional<std::string_view> text) {
  return objectWithString(text, false, nullptr);
}

std::optional<std::string> DBJSON::stringWithObject(const JsonValue& value,
                                                    bool allowScalar,
                                                    DBJsonError* error) {
  std::optional<std::string> text =
      allowScalar ? writer_.stringWithFragment(value) : writer_.stringWithObject(value);
  // On success the facade's trace is left as it was.
  if (!text)
    copy_trace(writer_, error);
  return text;
}

std::optional<JsonValue> DBJSON::objectWithString(std::optional<std::string_view> text,
                                                  bool allowScalar,
                                                  DBJsonError* error) {
  std::optional<JsonValue> value =
      allowScalar ? parser_.fragmentWithString(text) : parser_.objectWithString(text);
  if (!value)
    copy_trace(parser_, error);
  return value;
}

std::optional<std::string> DBJSON::stringWithFragment(const JsonValue& value, DBJsonError* error) {
  return stringWithObject(value, true, error);
}

std::optional<JsonValue> DBJSON::fragmentWithString(std::optional<std::string_view> text,
                                                    DBJsonError* error) {
  return objectWithString(text, true, error);
}

std::optional<std::string> DBJSON::stringWithObject(const JsonValue& value, DBJsonError* error) {
  return stringWithObject(value, false, error);
}

std::optional<JsonValue> DBJSON::objectWithString(std::optional<std::string_view> text,
                                                  DBJsonError* error) {
  return objectWithString(text, false, error);
}

std::optional<JsonValue> JSONValue(std::optional<std::string_view> text) {
  DBJsonParser parser;
  std::optional<JsonValue> value = parser.objectWithString(text);
  if (!value)
    NSLog("-JSONValue failed. Error trace is: %s", parser.errorTraceDescription().c_str());
  return value;
}

std::optional<JsonValue> JSONFragmentValue(std::optional<std::string_view> text) {
  DBJsonParser parser;
  std::optional<JsonValue> value = parser.fragmentWithString(text);
  if (!value) {
    NSLog("-JSONFragmentValue failed. Error trace is: %s", parser.errorTraceDescription().c_str());
  }
  return value;
}

std::optional<std::string> JSONRepresentation(const JsonValue& value) {
  DBJsonWriter writer;
  std::optional<std::string> text = writer.stringWithObject(value);
  if (!text) {
    NSLog("-JSONRepresentation failed. Error trace is: %s", writer.errorTraceDescription().c_str());
  }
  return text;
}

std::optional<std::string> JSONFragment(const JsonValue& value) {
  DBJsonWriter writer;
  std::optional<std::string> text = writer.stringWithFragment(value);
  if (!text)
    NSLog("-JSONFragment failed. Error trace is: %s", writer.errorTraceDescription().c_str());
  return text;
}

}  // namespace cloud
