#ifndef CLOUD_MP_URL_REQUEST_PARAMETER_H_
#define CLOUD_MP_URL_REQUEST_PARAMETER_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cloud {

// Request parameters by name; a later entry with the same name replaces an
// earlier one, and names are listed in byte order.
using ParameterDictionary = std::map<std::string, std::string>;

// One name/value pair of a request's query or form body. A plain value.
class MPURLRequestParameter {
 public:
  MPURLRequestParameter() = default;
  MPURLRequestParameter(std::string name, std::optional<std::string> value)
      : name_(std::move(name)), value_(std::move(value)) {}
  virtual ~MPURLRequestParameter() = default;

  const std::string& name() const { return name_; }
  const std::optional<std::string>& value() const { return value_; }
  void setName(std::string name) { name_ = std::move(name); }
  void setValue(std::optional<std::string> value) { value_ = std::move(value); }

  // "name=value", each escaped as every OAuth parameter is; no value gives
  // "name=".
  std::string URLEncodedParameterString() const;

  // The signing order: the escaped names compared byte by byte, then on
  // equal names the escaped values. This is the order OAuth (RFC 5849)
  // prescribes; the server computes the signature over the same order.
  // Negative, zero or positive.
  int compare(const MPURLRequestParameter& other) const;
  bool operator<(const MPURLRequestParameter& other) const { return compare(other) < 0; }

  // "<MPURLRequestParameter: 0x... name=value>" with the escaped pair. It
  // shows the value, so never log the description of a token or signature.
  std::string description() const;

  friend bool operator==(const MPURLRequestParameter& a, const MPURLRequestParameter& b) {
    return a.name_ == b.name_ && a.value_ == b.value_;
  }

  // The pairs in order, joined by "&"; an empty list gives "".
  static std::string parameterStringForParameters(
      const std::vector<MPURLRequestParameter>& parameters);
  static std::string parameterStringForDictionary(const ParameterDictionary& dictionary);
  static std::vector<MPURLRequestParameter> parametersFromDictionary(
      const ParameterDictionary& dictionary);
  // Reads "a=1&b=%20x" into pairs in their order: the name up to "=" taken
  // as it is, the value up to "&" percent-unescaped as UTF-8 (no value, or
  // one whose escapes do not decode, stays unset). Blanks before a name or
  // a value are skipped. No text gives no pairs.
  static std::vector<MPURLRequestParameter> parametersFromString(
      std::optional<std::string_view> text);
  // The same reading into a dictionary, leaving out pairs whose name or
  // value comes out empty.
  static ParameterDictionary parameterDictionaryFromString(std::optional<std::string_view> text);

 private:
  std::string name_;
  std::optional<std::string> value_;
};

}  // namespace cloud

#endif  // CLOUD_MP_URL_REQUEST_PARAMETER_H_
