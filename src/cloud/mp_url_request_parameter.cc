/*
 * Converts between MPURLRequestParameter lists, ParameterDictionary maps and "name=value&..."
 * text. Writing escapes every name and value. Reading goes through scan_pairs, which passes raw
 * pairs to a callback; the list reader and the dictionary reader decide differently which pairs to
 * keep and how to unescape values. The byte-wise comparison used to sort parameters for signing
 * also lives here.
 */
#include "cloud/mp_url_request_parameter.h"

#include "base/string_util.h"
#include "cloud/mp_url_escaping.h"

namespace cloud {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Reads pairs as a scanner would: blanks skipped before each piece, the name
// up to "=", the value up to "&".
template <typename Visit>
void scan_pairs(std::string_view text, Visit visit) {
  size_t i = 0;
  auto skip_blanks = [&] {
    while (i < text.size() && is_blank(text[i]))
      ++i;
  };
  auto up_to = [&](char stop) {
    skip_blanks();
    const size_t start = i;
    while (i < text.size() && text[i] != stop)
      ++i;
    return text.substr(start, i - start);
  };
  while (i < text.size()) {
    // Trailing blanks stay: " a = 1" gives name "a " and value "1". A piece without "=" runs on,
    // so "a&b=2" gives name "a&b" and value "2", and "a=1=2" gives value "1=2".
    const std::string_view name = up_to('=');
    skip_blanks();
    if (i < text.size() && text[i] == '=')
      ++i;
    const std::string_view value = up_to('&');
    skip_blanks();
    if (i < text.size() && text[i] == '&')
      ++i;
    visit(name, value);
    skip_blanks();
  }
}

}  // namespace

std::string MPURLRequestParameter::URLEncodedParameterString() const {
  // Unset and empty values both give "name=".
  return stringByAddingURIPercentEscapes(name_) + "=" +
         (value_ ? stringByAddingURIPercentEscapes(*value_) : std::string());
}

int MPURLRequestParameter::compare(const MPURLRequestParameter& other) const {
  // Byte order of the escaped forms: "Z" sorts before "a", and "10" before "2".
  const int names =
      stringByAddingURIPercentEscapes(name_).compare(stringByAddingURIPercentEscapes(other.name_));
  if (names != 0)
    return names;
  // An unset value compares as "".
  return stringByAddingURIPercentEscapes(value_.value_or(""))
      .compare(stringByAddingURIPercentEscapes(other.value_.value_or("")));
}

std::string MPURLRequestParameter::description() const {
  // %p prints this object's address, so two equal copies describe themselves differently.
  return string_format("<MPURLRequestParameter: %p %s>", static_cast<const void*>(this),
                       URLEncodedParameterString().c_str());
}

std::string MPURLRequestParameter::parameterStringForParameters(
    const std::vector<MPURLRequestParameter>& parameters) {
  std::string text;
  for (size_t i = 0; i < parameters.size(); ++i) {
    if (i > 0)
      text += '&';
    text += parameters[i].URLEncodedParameterString();
  }
  return text;
}

std::string MPURLRequestParameter::parameterStringForDictionary(
    const ParameterDictionary& dictionary) {
  return parameterStringForParameters(parametersFromDictionary(dictionary));
}

std::vector<MPURLRequestParameter> MPURLRequestParameter::parametersFromDictionary(
    const ParameterDictionary& dictionary) {
  std::vector<MPURLRequestParameter> parameters;
  parameters.reserve(dictionary.size());
  // Follows the map's order, so names come out in byte order.
  for (const auto& [name, value] : dictionary)
    parameters.emplace_back(name, value);
  return parameters;
}

std::vector<MPURLRequestParameter> MPURLRequestParameter::parametersFromString(
    std::optional<std::string_view> text) {
  std::vector<MPURLRequestParameter> parameters;
  if (!text)
    return parameters;
  scan_pairs(*text, [&](std::string_view name, std::string_view value) {
    std::optional<std::string> unescaped;
    // An empty value is not decoded and stays unset, so "a=" and "a" read alike.
    if (!value.empty())
      unescaped = stringByReplacingPercentEscapes(value);
    // Names keep their escapes: "a%20b=1" gives the name "a%20b".
    parameters.emplace_back(std::string(name), std::move(unescaped));
  });
  return parameters;
}

ParameterDictionary MPURLRequestParameter::parameterDictionaryFromString(
    std::optional<std::string_view> text) {
  ParameterDictionary dictionary;
  if (!text)
    return dictionary;
  scan_pairs(*text, [&](std::string_view name, std::string_view value) {
    std::optional<std::string> unescaped = stringByReplacingPercentEscapes(value);
    // Drops empty names and values that fail to decode or decode to "". A later duplicate name
    // replaces the earlier value.
    if (name.empty() || !unescaped || unescaped->empty())
      return;
    dictionary[std::string(name)] = *unescaped;
  });
  return dictionary;
}

}  // namespace cloud
