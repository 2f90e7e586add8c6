/*
 * Small path, string, allocation and image helpers for the asset code. FilePath holds a path
 * string and joins components with a single slash, while PathService::get answers with the
 * directory of the running executable, read from /proc/self/exe, or an empty path when that link
 * cannot be read.
 */
#ifndef BASE_ASSETS_TEMP_STUBS_H_
#define BASE_ASSETS_TEMP_STUBS_H_

// TEMPORARY: stand-ins for interfaces other members are writing (paths, string
// helpers, allocation, Image). Removed once their headers are merged.

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

class FilePath {
 public:
  FilePath() = default;
  explicit FilePath(const std::string& path) : path_(path) {}
  const std::string& value() const { return path_; }
  // An empty path never counts as existing; otherwise any path stat succeeds on counts,
  // directories included.
  bool exists() const {
    struct stat st;
    return !path_.empty() && stat(path_.c_str(), &st) == 0;
  }
  // Adds a slash only to a non-empty path lacking one: "a" with "b" gives "a/b", "" with "b" gives
  // "b".
  FilePath append(const std::string& component) const {
    std::string p = path_;
    if (!p.empty() && p.back() != '/') p += '/';
    return FilePath(p + component);
  }

 private:
  std::string path_;
};

constexpr int kPathExecutableDirectory = 1;
constexpr int kPathResources = 4;

struct PathService {
  static FilePath get(int) {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return FilePath();
    // readlink writes no terminator, so n bounds the string; cutting at the last slash drops the
    // file name, "/opt/bin/corvalane" giving "/opt/bin".
    std::string p(buf, n);
    return FilePath(p.substr(0, p.rfind('/')));
  }
};

inline std::string downcase(const std::string& s) {
  std::string r;
  for (char c : s) r += static_cast<char>(std::tolower(c));
  return r;
}
inline std::string upcase(const std::string& s) {
  std::string r;
  for (char c : s) r += static_cast<char>(std::toupper(c));
  return r;
}
inline std::string string_format(const char* format, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(buf, sizeof(buf), format, ap);
  va_end(ap);
  return n < 0 ? std::string() : std::string(buf, n);
}

inline void* cv_alloc_impl(size_t size, size_t) { return std::malloc(size); }
inline void cv_free(void* p) { std::free(p); }

class Image {
 public:
  virtual ~Image() = default;
};

#endif  // BASE_ASSETS_TEMP_STUBS_H_
