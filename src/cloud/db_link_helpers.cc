/*
 * Moves between query strings and key-value maps, compares service paths after normalising them,
 * and splits a URL's path into percent-decoded components. Each function works only on its
 * arguments and returns a new value.
 */
#include "cloud/db_link_helpers.h"

#include "cloud/mp_url_escaping.h"
#include "cloud/unicode_text.h"
#include "cloud/url.h"

namespace cloud {

std::map<std::string, std::string> dictionaryWithQueryString(
    const std::optional<std::string>& query) {
  std::map<std::string, std::string> dictionary;
  if (!query)
    return dictionary;
  // Splits on every "&", and the last piece runs to the end. For example, "a=1&c&=v&a=2=3" gives
  // a: "2", because the later key wins and text after the second "=" is dropped; it also gives key
  // "" with "v", and nothing for "c". An empty query is one empty piece and gives an empty map.
  size_t start = 0;
  for (;;) {
    const size_t end = query->find('&', start);
    const std::string_view piece =
        std::string_view(*query).substr(start, end == std::string::npos ? end : end - start);
    const size_t equals = piece.find('=');
    if (equals != std::string_view::npos) {
      std::string_view value = piece.substr(equals + 1);
      value = value.substr(0, value.find('='));
      if (std::optional<std::string> unescaped = stringByReplacingPercentEscapes(value)) {
        dictionary[std::string(piece.substr(0, equals))] = *unescaped;
      }
    }
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return dictionary;
}

std::string urlRepresentation(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string text;
  for (const auto& [key, value] : pairs) {
    if (!text.empty())
      text += "&";
    text += stringByAddingURIPercentEscapes(key) + "=" + stringByAddingURIPercentEscapes(value);
  }
  return text;
}

std::string normalizedDropboxPath(std::string_view path) {
  // The root maps to "", so "/" and "" compare equal.
  if (path == "/")
    return std::string();
  std::optional<std::string> lower = cloud_internal::unicode_lowercase(path);
  // When lower-casing fails, the path is returned untouched and without NFC. When NFC fails, the
  // lower-cased text is used. "/Photos" and "/photos" both give "/photos".
  if (!lower)
    return std::string(path);
  return cloud_internal::unicode_nfc(*lower).value_or(*lower);
}

bool isEqualToDropboxPath(std::string_view a, std::string_view b) {
  return normalizedDropboxPath(a) == normalizedDropboxPath(b);
}

std::vector<std::string> dbPathComponents(std::string_view url) {
  std::vector<std::string> components;
  std::optional<URL> parsed = URL::URLWithString(url);
  if (!parsed || parsed->path().empty())
    return components;
  const std::string& path = parsed->path();
  components.push_back("/");
  // Starting at 1 passes the path's first character, the leading "/" that the first component
  // stands for. Empty pieces from "//" or a trailing "/" are skipped, so "/a//b/" gives "/", "a",
  // "b". A piece whose escapes do not decode is kept as written.
  size_t start = 1;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos)
      end = path.size();
    if (end > start) {
      std::string component = path.substr(start, end - start);
      components.push_back(stringByReplacingPercentEscapes(component).value_or(component));
    }
    start = end + 1;
  }
  return components;
}

}  // namespace cloud
