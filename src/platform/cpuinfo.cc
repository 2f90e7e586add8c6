/*
 * Reads /proc/cpuinfo text and sysfs cache-size text without opening any file. strip_text trims
 * both ends. parse_decimal and the local parse_double accept a number only when it fills the whole
 * trimmed text. parse_cpuinfo splits lines at their first colon and groups them into per-processor
 * blocks. parse_cache_size handles a K, M or G suffix and checks for overflow.
 */
#include "platform/cpuinfo.h"

#include <charconv>
#include <limits>

namespace platform {

namespace {

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == '\0';
}

std::optional<double> parse_double(std::string_view text) {
  text = strip_text(text);
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The trimmed text must be used up completely, so "2.5 GHz" is rejected instead of being read as
  // 2.5.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string_view strip_text(std::string_view text) {
  while (!text.empty() && is_space(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && is_space(text.back()))
    text.remove_suffix(1);
  return text;
}

std::optional<int64_t> parse_decimal(std::string_view text) {
  text = strip_text(text);
  // from_chars rejects a leading '+', so it is removed here; a '-' goes on to from_chars and can
  // give a negative value.
  if (!text.empty() && text.front() == '+')
    text.remove_prefix(1);
  int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::vector<CpuInfoEntry> parse_cpuinfo(std::string_view text) {
  std::vector<CpuInfoEntry> entries;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // Drops the line and its newline; a last line without '\n' takes the rest of the text, so the
    // loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

    size_t colon = line.find(':');
    if (colon == std::string_view::npos)
      continue;
    std::string_view key = strip_text(line.substr(0, colon));
    std::string_view value = strip_text(line.substr(colon + 1));
    if (key == "processor") {
      CpuInfoEntry entry;
      // A processor number that does not parse still opens a block, numbered -1, so the lines
      // after it never fill the previous processor's block.
      entry.processor = parse_decimal(value).value_or(-1);
      entries.push_back(entry);
      continue;
    }
    if (entries.empty())
      continue;
    CpuInfoEntry& entry = entries.back();
    if (key == "model name") {
      entry.model_name = std::string(value);
    } else if (key == "physical id") {
      entry.physical_id = parse_decimal(value);
    } else if (key == "core id") {
      entry.core_id = parse_decimal(value);
    } else if (key == "siblings") {
      entry.siblings = parse_decimal(value);
    } else if (key == "cpu MHz") {
      entry.mhz = parse_double(value);
    }
  }
  return entries;
}

std::optional<uint64_t> parse_cache_size(std::string_view text) {
  text = strip_text(text);
  uint64_t scale = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'K':
        scale = 1024;
        break;
      case 'M':
        scale = 1024 * 1024;
        break;
      case 'G':
        scale = 1024 * 1024 * 1024;
        break;
      default:
        break;
    }
    if (scale != 1)
      text.remove_suffix(1);
  }
  std::optional<int64_t> value = parse_decimal(text);
  // Checked before the multiply: "32K" gives 32 * 1024 = 32768, while a value above max / scale
  // would wrap, so it returns nullopt, as a negative value does.
  if (!value || *value < 0 ||
      static_cast<uint64_t>(*value) > std::numeric_limits<uint64_t>::max() / scale) {
    return std::nullopt;
  }
  return static_cast<uint64_t>(*value) * scale;
}

}  // namespace platform
