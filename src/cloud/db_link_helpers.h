#ifndef CLOUD_DB_LINK_HELPERS_H_
#define CLOUD_DB_LINK_HELPERS_H_

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The small string and dictionary helpers of linking: query strings in and
// out, the service's path comparison, a URL's path components. Stateless;
// any thread may call them.

namespace cloud {

// parseURLParams: / dictionaryWithQueryString:: "a=1&b=x%2Fy" gives
// {a: "1", b: "x/y"}. Keys are taken as they stand, values percent-unescaped
// as UTF-8 (a value whose escapes do not decode is left out); a piece
// without "=" adds nothing, parts after a second "=" are dropped, a later
// key replaces an earlier one. No query gives an empty dictionary.
std::map<std::string, std::string> dictionaryWithQueryString(
    const std::optional<std::string>& query);

// urlRepresentation: "key=value" pairs in the given order joined by "&",
// each side escaped (everything but letters, digits and "-", ".", "_",
// "~"): {"a b": "c&d"} gives "a%20b=c%26d"; no pairs give "".
std::string urlRepresentation(const std::vector<std::pair<std::string, std::string>>& pairs);

// "/" gives ""; any other path lower-cased, then in canonical composed form
// (NFC). Text that is not UTF-8 is compared as it stands.
std::string normalizedDropboxPath(std::string_view path);
bool isEqualToDropboxPath(std::string_view a, std::string_view b);

// The components of a URL's path as the phone lists them: "/1/connect"
// gives "/", "1", "connect"; a trailing "/" adds nothing; no path gives
// none.
std::vector<std::string> dbPathComponents(std::string_view url);

}  // namespace cloud

#endif  // CLOUD_DB_LINK_HELPERS_H_
