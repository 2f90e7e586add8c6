#ifndef BASE_STRING_UTIL_H_
#define BASE_STRING_UTIL_H_

#include <string>
#include <string_view>

// Small string chores shared across the system. Strings hold bytes; every
// function returns a new string and leaves its arguments alone. None keeps
// state, so all are safe on any thread.

// s without leading and trailing " ", "\t" and "\n". Carriage returns and
// other control or non-ASCII bytes are kept: trim("\r x \r") == "\r x \r".
std::string trim(const std::string& s);

// s with every occurrence of from replaced by to, left to right. Text just
// inserted is never searched again, so replace("a&b", "&", "&amp;") gives
// "a&amp;b", and replace("aaa", "aa", "b") gives "ba". An empty from returns s.
std::string replace(const std::string& s, const std::string& from, const std::string& to);

// ASCII case mapping only; every other byte, including 0x80-0xFF, is copied
// unchanged whatever the process locale. The result has the length of s.
std::string upcase(const std::string& s);
std::string downcase(const std::string& s);

// The first length bytes of data as lower-case hexadecimal, two digits per
// byte, high nibble first, no separators: {0x00, 0xab, 0x0f} gives "00ab0f".
// A length below 1 gives "".
std::string hex_string(const unsigned char* data, int length);

// text with every control character a terminal acts on written as "\x" and
// two lower-case hexadecimal digits, so a file name or a stored result cannot
// move the cursor, clear the screen or recolour what follows: C0 bytes other
// than those in `kept`, DEL (0x7f), and the C1 code points U+0080..U+009F in
// UTF-8, by code point (U+009B, bytes C2 9B, gives "\x9b"). Every other byte
// is copied, invalid UTF-8 included:
//   visible_text("a\x1b[2Jb\r\n") == "a\\x1b[2Jb\\x0d\n"
// `text` with &, <, >, " and ' written as character references, safe inside
// an element and inside a quoted attribute: "a<b & 'c'" gives
// "a&lt;b &amp; &#39;c&#39;".
std::string escape_html(std::string_view text);

std::string visible_text(std::string_view text, std::string_view kept = "\n");

// printf-style formatting into a string. Texts below 1,024 bytes need no heap
// buffer. A formatting error gives "".
std::string string_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // BASE_STRING_UTIL_H_
