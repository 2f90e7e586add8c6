/*
 * Parses URL text into scheme, host, path and query for URL::URLWithString. The text needs "://"
 * with something before it. The fragment is dropped, the query starts after the first "?", and the
 * path starts at the first "/" after the authority.
 */
#include "cloud/url.h"

namespace cloud {

std::optional<URL> URL::URLWithString(std::string_view text) {
  const size_t scheme_end = text.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0)
    return std::nullopt;
  URL url;
  url.text_ = std::string(text);
  url.scheme_ = std::string(text.substr(0, scheme_end));
  std::string_view rest = text.substr(scheme_end + 3);
  const size_t fragment = rest.find('#');
  if (fragment != std::string_view::npos)
    rest = rest.substr(0, fragment);
  const size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    // A "?" with nothing after it still sets the query, to an empty string.
    url.query_ = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  const size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  if (slash != std::string_view::npos)
    url.path_ = std::string(rest.substr(slash));
  const size_t at = authority.rfind('@');
  if (at != std::string_view::npos)
    authority = authority.substr(at + 1);
  if (!authority.empty() && authority.front() == '[') {
    const size_t close = authority.find(']');
    url.host_ = std::string(
        authority.substr(0, close == std::string_view::npos ? authority.size() : close + 1));
  } else {
    url.host_ = std::string(authority.substr(0, authority.find(':')));
  }
  return url;
}

}  // namespace cloud
