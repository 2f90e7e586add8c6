#ifndef APP_FILE_URL_H_
#define APP_FILE_URL_H_

#include <optional>
#include <string>

namespace app {

// "file://" and the absolute path with every byte outside the unreserved
// characters and "/" percent-escaped: "/a b/1.cv3i" gives
// "file:///a%20b/1.cv3i".
std::string file_url_from_path(const std::string& path);
// The absolute path of a "file://" URL with an empty or "localhost" host;
// std::nullopt for anything else (another scheme or host, a relative or
// badly escaped path, an escaped NUL).
std::optional<std::string> path_from_file_url(const std::string& url);

}  // namespace app

#endif  // APP_FILE_URL_H_
