/*
 * Byte-level string helpers: trimming, replacement, ASCII case mapping, hexadecimal and
 * terminal-safe rendering, printf-style formatting and HTML escaping. Each function builds its
 * result in a local string and returns it, and none touches shared state beyond its constant
 * tables.
 */
#include "base/string_util.h"

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace {

constexpr char kBlanks[] = " \t\n";

}  // namespace

std::string trim(const std::string& s) {
  // Scans from both ends for the first non-blank byte: "  ab \n" gives first 2, last 3 and "ab".
  // An all-blank string returns before last is computed.
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string::npos)
    return std::string();
  size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

std::string visible_text(std::string_view text, std::string_view kept) {
  static const char kHex[] = "0123456789abcdef";
  std::string result;
  result.reserve(text.size());
  const auto escape = [&](unsigned char c) {
    result += "\\x";
    // Writes the high nibble, then the low nibble: 0x1b becomes "\x1b".
    result += kHex[c >> 4];
    result += kHex[c & 0x0f];
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && kept.find(static_cast<char>(c)) == std::string_view::npos) || c == 0x7f) {
      escape(c);
    } else if (c == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      escape(static_cast<unsigned char>(text[++i]));
    } else {
      result += static_cast<char>(c);
    }
  }
  return result;
}

std::string replace(const std::string& s, const std::string& from, const std::string& to) {
  std::string result(s);
  // An empty pattern matches everywhere and would never stop.
  if (from.empty())
    return result;
  size_t pos = 0;
  while ((pos = result.find(from, pos)) != std::string::npos) {
    result.replace(pos, from.size(), to);
    // Resumes after the inserted text, which keeps a replacement that contains the pattern from
    // being matched again.
    pos += to.size();
  }
  return result;
}

// Mapped by hand rather than with toupper/tolower: those take an int in the
// unsigned char range, are locale-dependent, and only ASCII letters may change.
std::string upcase(const std::string& s) {
  std::string result(s);
  for (char& c : result) {
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string downcase(const std::string& s) {
  std::string result(s);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string hex_string(const unsigned char* data, int length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string result;
  if (length < 1)
    return result;
  // Sized up front to two digits per byte: {0xab} puts 'a' at index 0 and 'b' at index 1.
  result.resize(2 * static_cast<size_t>(length));
  for (int i = 0; i < length; ++i) {
    result[2 * i] = kDigits[data[i] >> 4];
    result[2 * i + 1] = kDigits[data[i] & 0x0f];
  }
  return result;
}

std::string string_format(const char* format, ...) {
  char stack_buffer[1024];
  va_list args;
  va_start(args, format);
  // The list is read twice when the text does not fit; the second pass works
  // on a copy taken before the first.
  va_list again;
  va_copy(again, args);
  // vsnprintf returns the full length the text needs, without the terminator, even when the text
  // was cut off. A negative value means a formatting error and leaves the result empty.
  int length = std::vsnprintf(stack_buffer, sizeof(stack_buffer), format, args);
  va_end(args);

  std::string result;
  if (length >= 0 && static_cast<size_t>(length) < sizeof(stack_buffer)) {
    result.assign(stack_buffer, static_cast<size_t>(length));
  } else if (length >= 0) {
    // Adds one byte for the terminator: a 1,500-byte text gets a 1,501-byte heap buffer and a
    // second formatting pass.
    size_t size = static_cast<size_t>(length) + 1;
    auto heap_buffer = std::make_unique_for_overwrite<char[]>(size);
    int written = std::vsnprintf(heap_buffer.get(), size, format, again);
    if (written >= 0 && static_cast<size_t>(written) < size) {
      result.assign(heap_buffer.get(), static_cast<size_t>(written));
    }
  }
  va_end(again);
  return result;
}

std::string escape_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Bytes other than the five are copied as they are, so multi-byte UTF-8 passes through
  // unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
        break;
    }
  }
  return out;
}
