/*
 * Converts between absolute paths and file URLs. Building escapes every byte outside a small set
 * as %XX in uppercase hex. Parsing accepts only an empty or "localhost" host and undoes each
 * escape, rejecting bad or NUL ones.
 */
#include "app/file_url.h"

#include <cctype>

namespace app {

namespace {

bool unreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string file_url_from_path(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    if (unreserved(c)) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      // The high and low nibbles pick the two hex digits: a space (0x20) becomes "%20".
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

std::optional<std::string> path_from_file_url(const std::string& url) {
  std::string rest;
  if (url.rfind("file:///", 0) == 0) {
    rest = url.substr(7);
  } else if (url.rfind("file://localhost/", 0) == 0) {
    rest = url.substr(16);
  } else {
    return std::nullopt;
  }
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    // An escape needs two more characters: "%4" at the end is rejected.
    if (i + 2 >= rest.size())
      return std::nullopt;
    int high = hex_value(rest[i + 1]);
    int low = hex_value(rest[i + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    char c = static_cast<char>(high * 16 + low);
    // An escaped NUL is rejected because it would cut the path short in any C string use.
    if (c == '\0')
      return std::nullopt;
    path += c;
    i += 2;
  }
  return path;
}

}  // namespace app
