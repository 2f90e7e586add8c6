#include "platform/os_release.h"

#include <optional>

#include "platform/cpuinfo.h"

namespace platform {

namespace {

// Undoes the shell quoting os-release allows: one value in double quotes
// (with backslash escapes), in single quotes, or bare.
std::string unquote(std::string_view value) {
  value = strip_text(value);
  if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
    return std::string(value.substr(1, value.size() - 2));
  }
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = value.substr(1, value.size() - 2);
    std::string result;
    for (size_t i = 0; i < value.size(); ++i) {
      if (value[i] == '\\' && i + 1 < value.size())
        ++i;
      result += value[i];
    }
    return result;
  }
  return std::string(value);
}

}  // namespace

std::string parse_os_release_pretty_name(std::string_view text) {
  std::string name;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = strip_text(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    constexpr std::string_view kKey = "PRETTY_NAME=";
    // A later assignment wins, as when the file is sourced by a shell.
    if (line.substr(0, kKey.size()) == kKey)
      name = unquote(line.substr(kKey.size()));
  }
  return name;
}

std::string os_description(const SystemSource& source) {
  const std::string release = source.facts().release;
  std::optional<std::string> text = source.read_file("etc/os-release");
  if (!text)
    text = source.read_file("usr/lib/os-release");
  std::string pretty = text ? parse_os_release_pretty_name(*text) : std::string();
  if (pretty.empty())
    return release.empty() ? "Linux" : "Linux " + release;
  return release.empty() ? pretty : pretty + " (kernel " + release + ")";
}

}  // namespace platform
