#ifndef BASE_FILE_PATH_H_
#define BASE_FILE_PATH_H_

#include <string>

// A file-system path held as one byte string, with "/" as the only separator.
// No encoding is imposed. directory_name and append work on the text alone and
// never consult the file system; only exists does. A plain value: copy freely.
// Any thread may use its own FilePath objects.
class FilePath {
 public:
  // The set of separator characters.
  static constexpr char kSeparators[] = "/";
  // What directory_name answers for a path without a directory part.
  static constexpr char kCurrentDirectory[] = ".";

  FilePath() = default;
  explicit FilePath(std::string path) : path_(std::move(path)) {}

  const std::string& value() const { return path_; }

  // True when stat() succeeds on the path (a file or a directory; permissions
  // to read it play no part). The empty path does not exist.
  bool exists() const;

  // The containing directory:
  //   "/usr/lib/" -> "/usr", "/usr" -> "/", "usr" -> ".", "" -> ".",
  //   "//a" -> "//", "///" -> "/", "/a/b//" -> "/a".
  FilePath directory_name() const;

  // The path joined with component, which is used unchanged (it may hold
  // separators itself):
  //   "/a//" + "b" -> "/a/b", "" + "b" -> "b", "/" + "b" -> "/b",
  //   "/a" + "" -> "/a", "." + "x" -> "./x".
  FilePath append(const std::string& component) const;

  // Removes trailing separators in place, but never the first character, and
  // a path of exactly two separators keeps both (some systems give "//" a
  // meaning of its own): "a/" -> "a", "/a//" -> "/a", "//" stays, "///" -> "/".
  void strip_trailing_separators_internal();

 private:
  std::string path_;
};

#endif  // BASE_FILE_PATH_H_
