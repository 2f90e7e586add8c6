#ifndef CLOUD_URL_H_
#define CLOUD_URL_H_

#include <optional>
#include <string>
#include <string_view>

namespace cloud {

// An absolute URL, kept as its text, with the pieces the client reads:
// scheme://[user@]host[:port][/path][?query][#fragment]. It neither escapes
// nor normalises anything. A plain value.
class URL {
 public:
  // std::nullopt when text has no "scheme://" start.
  static std::optional<URL> URLWithString(std::string_view text);

  const std::string& absoluteString() const { return text_; }
  const std::string& scheme() const { return scheme_; }
  const std::string& host() const { return host_; }
  // The path as written ("" when there is none).
  const std::string& path() const { return path_; }
  // The text after the first "?" up to any "#"; std::nullopt without "?".
  const std::optional<std::string>& query() const { return query_; }

  friend bool operator==(const URL& a, const URL& b) { return a.text_ == b.text_; }

 private:
  std::string text_;
  std::string scheme_;
  std::string host_;
  std::string path_;
  std::optional<std::string> query_;
};

}  // namespace cloud

#endif  // CLOUD_URL_H_
