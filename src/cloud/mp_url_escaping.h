#ifndef CLOUD_MP_URL_ESCAPING_H_
#define CLOUD_MP_URL_ESCAPING_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cloud/mp_url_request_parameter.h"
#include "cloud/url.h"

// Percent-escaping and the URL helpers of request signing. Stateless; any
// thread may call them.

namespace cloud {

// Every byte of text except the ASCII letters, the digits and "-", ".", "_",
// "~" written as "%" and two upper-case hexadecimal digits: "a b&c=d/e~"
// gives "a%20b%26c%3Dd%2Fe~", "é" gives "%C3%A9". The escaping of every
// parameter name and value, of both halves of a signing key and of the
// parts of a signature base string.
std::string stringByAddingURIPercentEscapes(std::string_view text);
// The same escaping of the URL's absolute string.
std::string stringByAddingURIPercentEscapes(const URL& url);

// Undoes percent escapes; std::nullopt when an escape is malformed or the
// result is not UTF-8. "+" stays "+".
std::optional<std::string> stringByReplacingPercentEscapes(std::string_view text);

// A dotted-quad IPv4 address: four parts, each a decimal number from 0 to
// 255 without leading zeros ("10.0.0.255" yes; "1..2.3", "10.0.1",
// "01.2.3.4" no).
bool isIPAddress(std::string_view text);

// The URL cut before its first "?"; the URL itself without one.
URL urlByRemovingQuery(const URL& url);
// The absolute string, with "/" added when the URL has neither path nor query.
std::string absoluteNormalizedString(const URL& url);
// The query's pairs followed by the given ones, after "?", unsorted.
URL urlByAddingParameters(const URL& url, const std::vector<MPURLRequestParameter>& parameters);
// The dictionary with the query's pairs added over it, after "?".
URL urlByAddingParameterDictionary(const URL& url, const ParameterDictionary& dictionary);

// Whether a cookie-style domain covers the URL's host: an IP address only
// equals itself; otherwise the host equals the domain (ignoring case, a
// leading "." of the domain dropped) or ends with "." and the domain:
// "www.example.com" and "example.com" match ".example.com" and
// "example.com"; "badexample.com" matches neither.
bool domainMatches(const URL& url, std::string_view domain);

// The registered (MIME, else IANA) name of the text encoding a reply's
// charset names ("latin1" gives "ISO-8859-1"); "UTF-8" when there is none or
// it is unknown.
std::string responseEncoding(std::optional<std::string_view> charset);

}  // namespace cloud

#endif  // CLOUD_MP_URL_ESCAPING_H_
