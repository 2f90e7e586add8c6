/*
 * Path operations on the stored text: directory_name cuts at the last separator and append joins
 * with one separator, each after stripping trailing separators.
 */
#include "base/file_path.h"

#include "platform/paths.h"

namespace {

constexpr char kSeparator = FilePath::kSeparators[0];

}  // namespace

bool FilePath::exists() const {
  return platform::path_exists(path_);
}

FilePath FilePath::directory_name() const {
  FilePath directory(*this);
  directory.strip_trailing_separators_internal();
  std::string& text = directory.path_;

  size_t last = text.rfind(kSeparator);
  // A cut at 0 keeps the root ("/usr" -> "/"), and a cut at 1 after a leading separator keeps "//"
  // ("//a" -> "//").
  if (last == 0) {
    text.resize(1);
  } else if (last == 1 && text[0] == kSeparator) {
    text.resize(2);
  } else if (last == std::string::npos) {
    text.clear();
  } else {
    text.resize(last);
  }

  directory.strip_trailing_separators_internal();
  if (text.empty())
    text.append(kCurrentDirectory);
  return directory;
}

FilePath FilePath::append(const std::string& component) const {
  FilePath joined(*this);
  joined.strip_trailing_separators_internal();
  std::string& text = joined.path_;
  if (!component.empty() && !text.empty() && text.back() != kSeparator)
    text += kSeparator;
  text += component;
  return joined;
}

void FilePath::strip_trailing_separators_internal() {
  size_t last_stripped = std::string::npos;
  for (size_t n = path_.size(); n > 1 && path_[n - 1] == kSeparator; --n) {
    // last_stripped is 3 only when "///" was just cut to "//", which then goes on to "/". So only
    // an original "//" stays.
    if (n == 2 && path_[0] == kSeparator && last_stripped != 3)
      return;
    path_.resize(n - 1);
    last_stripped = n;
  }
}
