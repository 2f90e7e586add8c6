#ifndef BASE_STRING_UTIL_H_
#define BASE_STRING_UTIL_H_

#include <string>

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

// printf-style formatting into a string. Texts below 1,024 bytes need no heap
// buffer. A formatting error gives "".
std::string string_format(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif  // BASE_STRING_UTIL_H_
