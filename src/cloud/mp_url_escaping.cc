/*
 * Escaping and URL helpers used in request signing: a byte-wise percent-escaper and its inverse,
 * an IPv4 test, removing and adding query pairs, host/domain matching and charset naming. The
 * query helpers rebuild URLs through URL::URLWithString and the MPURLRequestParameter readers and
 * writers.
 */
#include "cloud/mp_url_escaping.h"

#include <unicode/ucnv.h>

#include "cloud/unicode_text.h"
#include "cloud/utf8.h"

namespace cloud {

namespace {

// These are the RFC 3986 unreserved characters. Every other byte is escaped, including each byte
// of a multi-byte UTF-8 character.
bool is_unreserved(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// Accepts both cases, so "%c3" and "%C3" decode alike; -1 marks a non-hex character.
int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// Cuts from the first "?" on, which also drops any fragment after the query.
std::string before_query(const URL& url) {
  const std::string& text = url.absoluteString();
  return text.substr(0, text.find('?'));
}

// Falls back to the unchanged text when it is not UTF-8, so matching then compares the bytes as
// given.
std::string lower(std::string_view text) {
  std::optional<std::string> lowered = cloud_internal::unicode_lowercase(text);
  return lowered ? *lowered : std::string(text);
}

}  // namespace

std::string stringByAddingURIPercentEscapes(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out += ch;
    } else {
      out += '%';
      // High nibble first: "/" (0x2F) gives "%" then "2" then "F".
      out += kHex[c >> 4];
      out += kHex[c & 0x0f];
    }
  }
  return out;
}

std::string stringByAddingURIPercentEscapes(const URL& url) {
  return stringByAddingURIPercentEscapes(url.absoluteString());
}

std::optional<std::string> stringByReplacingPercentEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // Two characters must follow "%", so "%4" at the end fails.
    if (i + 2 >= text.size())
      return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    // Skips both hex digits, and a decoded byte is never read again: "%2541" gives "%41", not "A".
    i += 2;
  }
  // Checked on the whole result because one character can span several escapes: "%C3%A9" is valid,
  // but "%C3" alone is not.
  if (!cloud_internal::is_valid_utf8(out))
    return std::nullopt;
  return out;
}

bool isIPAddress(std::string_view text) {
  int parts = 0;
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    const std::string_view part =
        text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // An empty part rejects "1..2.3" and a trailing dot. More than three digits would exceed 255.
    if (part.empty() || part.size() > 3)
      return false;
    if (part.size() > 1 && part[0] == '0')
      return false;
    int value = 0;
    for (const char c : part) {
      if (c < '0' || c > '9')
        return false;
      value = value * 10 + (c - '0');
    }
    if (value > 255)
      return false;
    ++parts;
    if (dot == std::string_view::npos)
      break;
    start = dot + 1;
  }
  return parts == 4;
}

URL urlByRemovingQuery(const URL& url) {
  if (!url.query())
    return url;
  return *URL::URLWithString(before_query(url));
}

std::string absoluteNormalizedString(const URL& url) {
  if (url.path().empty() && !url.query())
    return url.absoluteString() + "/";
  return url.absoluteString();
}

URL urlByAddingParameters(const URL& url, const std::vector<MPURLRequestParameter>& parameters) {
  // The query's values are unescaped here and escaped again on output, so its pairs come back in
  // the standard escaping.
  std::vector<MPURLRequestParameter> all = MPURLRequestParameter::parametersFromString(url.query());
  all.insert(all.end(), parameters.begin(), parameters.end());
  return *URL::URLWithString(before_query(url) + "?" +
                             MPURLRequestParameter::parameterStringForParameters(all));
}

URL urlByAddingParameterDictionary(const URL& url, const ParameterDictionary& dictionary) {
  ParameterDictionary all = dictionary;
  if (url.query()) {
    // Query pairs overwrite dictionary entries of the same name. The map writes names in byte
    // order.
    for (auto& [name, value] : MPURLRequestParameter::parameterDictionaryFromString(url.query())) {
      all[name] = value;
    }
  } else if (dictionary.empty()) {
    // With no query and nothing to add, the URL comes back unchanged instead of gaining a bare
    // "?".
    return url;
  }
  return *URL::URLWithString(before_query(url) + "?" +
                             MPURLRequestParameter::parameterStringForDictionary(all));
}

bool domainMatches(const URL& url, std::string_view domain) {
  const std::string& host = url.host();
  // Tested before lower-casing and before the leading "." is dropped, so an IP host matches only
  // the exact domain text.
  if (isIPAddress(host))
    return host == domain;
  if (!domain.empty() && domain.front() == '.')
    domain.remove_prefix(1);
  if (domain.empty() || host.empty())
    return false;
  const std::string h = lower(host);
  const std::string d = lower(domain);
  if (h == d)
    return true;
  return h.size() > d.size() + 1 && h.compare(h.size() - d.size(), d.size(), d) == 0 &&
         h[h.size() - d.size() - 1] == '.';
}

std::string responseEncoding(std::optional<std::string_view> charset) {
  if (!charset || charset->empty())
    return "UTF-8";
  const std::string name(*charset);
  // The MIME name where there is one ("ISO-8859-1" for "latin1"), else IANA's.
  for (const char* standard : {"MIME", "IANA"}) {
    UErrorCode status = U_ZERO_ERROR;
    // ICU gives the name under that standard, or null or a failure status when the alias is
    // unknown or has no name there.
    const char* canonical = ucnv_getStandardName(name.c_str(), standard, &status);
    if (U_SUCCESS(status) && canonical)
      return canonical;
  }
  return "UTF-8";
}

}  // namespace cloud
