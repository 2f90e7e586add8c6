#include "base/string_util.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

struct Case {
  std::string input;
  std::string expected;
};

TEST(StringUtilTest, Trim) {
  const Case cases[] = {
      {"", ""},
      {" \t\n \n\t", ""},
      {"abc", "abc"},
      {"  abc\t\n", "abc"},
      {"\n a \t b\nc  ", "a \t b\nc"},
      // Only blanks, tabs and line feeds go.
      {"\rabc\r", "\rabc\r"},
      {" \r abc \r ", "\r abc \r"},
      {"\f\vx\v\f", "\f\vx\v\f"},
      {" \xc3\xa9 ", "\xc3\xa9"},
      {std::string(" \0 ", 3), std::string("\0", 1)},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(trim(cases[i].input), cases[i].expected) << "i: " << i;
  }
}

TEST(StringUtilTest, Replace) {
  struct ReplaceCase {
    std::string s, from, to, expected;
  };
  const ReplaceCase cases[] = {
      // The replacement contains the searched text; each match is replaced once.
      {"a&b&", "&", "&amp;", "a&amp;b&amp;"},
      {"&&", "&", "&amp;", "&amp;&amp;"},
      // Overlapping matches: left to right, the overlapped one is skipped.
      {"aaa", "aa", "b", "ba"},
      {"aaaa", "aa", "b", "bb"},
      {"abc", "x", "y", "abc"},
      {"", "x", "y", ""},
      {"abcabc", "abc", "", ""},
      {"abc", "abc", "abcabc", "abcabc"},
      {"xax", "a", "aa", "xaax"},
      // An empty search text would match everywhere; the input comes back.
      {"abc", "", "x", "abc"},
      {"", "", "x", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const ReplaceCase& c = cases[i];
    EXPECT_EQ(replace(c.s, c.from, c.to), c.expected) << "i: " << i;
  }
}

TEST(StringUtilTest, ReplaceInXmlEscapeOrder) {
  std::string text = "<a href=\"x\">Tom & Jerry's</a>";
  for (auto [from, to] :
       {std::pair{"&", "&amp;"}, {"'", "&apos;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}}) {
    text = replace(text, from, to);
  }
  EXPECT_EQ(text, "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry&apos;s&lt;/a&gt;");
}

TEST(StringUtilTest, CaseMappingTouchesAsciiLettersOnly) {
  EXPECT_EQ(upcase("en_us"), "EN_US");
  EXPECT_EQ(downcase("Image:Foo@2X.PNG"), "image:foo@2x.png");

  std::string others;
  for (int c = 0; c < 256; ++c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
      continue;
    others.push_back(static_cast<char>(c));
  }
  EXPECT_EQ(upcase(others), others);
  EXPECT_EQ(downcase(others), others);
  EXPECT_EQ(upcase("abcdefghijklmnopqrstuvwxyz"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(downcase("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), "abcdefghijklmnopqrstuvwxyz");
}

TEST(StringUtilTest, HexString) {
  const unsigned char bytes[] = {0x00, 0xab, 0x0f, 0x10, 0xff, 0x7a};
  EXPECT_EQ(hex_string(bytes, 3), "00ab0f");
  EXPECT_EQ(hex_string(bytes, 6), "00ab0f10ff7a");
  EXPECT_EQ(hex_string(bytes, 0), "");
  EXPECT_EQ(hex_string(bytes, -1), "");
  EXPECT_EQ(hex_string(nullptr, 0), "");

  unsigned char all[256];
  std::string expected;
  for (int i = 0; i < 256; ++i) {
    all[i] = static_cast<unsigned char>(i);
    char two[3];
    std::snprintf(two, sizeof(two), "%02x", i);
    expected += two;
  }
  EXPECT_EQ(hex_string(all, 256), expected);
}

// Control characters a terminal would obey are shown as "\xHH"; the kept
// ones and every other byte, other UTF-8 included, pass unchanged.
TEST(StringUtilTest, VisibleTextShowsControlCharacters) {
  const struct {
    std::string in;
    std::string kept;
    std::string out;
  } kCases[] = {
      {"Model\x1b[2J\x1b[32mGENUINE", "\n", "Model\\x1b[2J\\x1b[32mGENUINE"},
      {"a\rb\nc", "\n", "a\\x0db\nc"},
      {"bell\a", "\n", "bell\\x07"},
      {"del\x7f", "\n", "del\\x7f"},
      {"csi\xc2\x9b"
       "2J",
       "\n",
       "csi\\x9b"
       "2J"},
      {"c1 ends\xc2\x80 \xc2\x9f", "\n", "c1 ends\\x80 \\x9f"},
      {"tab\tline\n", "\n\t", "tab\tline\n"},
      {"tab\tline\n", "\n", "tab\\x09line\n"},
      {std::string("nul\0", 4), "\n", "nul\\x00"},
      {"caf\xc3\xa9 \xc2\xa0 \xe2\x80\x9b", "\n", "caf\xc3\xa9 \xc2\xa0 \xe2\x80\x9b"},
      {"lone \x9b and \xc2", "\n", "lone \x9b and \xc2"},
      {"", "\n", ""},
  };
  for (size_t i = 0; i < std::size(kCases); ++i)
    EXPECT_EQ(visible_text(kCases[i].in, kCases[i].kept), kCases[i].out) << "i: " << i;
  EXPECT_EQ(visible_text("x\n\x1b"), "x\n\\x1b");
}

TEST(StringUtilTest, StringFormat) {
  EXPECT_EQ(string_format("%02d:%02d:%02d", 1, 1, 1), "01:01:01");
  EXPECT_EQ(string_format("%02d:%02d:%02d", 100, 0, 5), "100:00:05");
  EXPECT_EQ(string_format("%.1f", 12.25), "12.2");
  EXPECT_EQ(string_format("%s", ""), "");
  EXPECT_EQ(string_format("a%cb", '\0'), std::string("a\0b", 3));
}

TEST(StringUtilTest, StringFormatAroundTheStackBuffer) {
  // 1,023 characters fit the stack buffer with its terminator; 1,024 and
  // more are formatted a second time into a heap buffer.
  for (size_t length : {1023u, 1024u, 1025u, 5000u, 100000u}) {
    std::string text(length, 'x');
    for (size_t i = 0; i < length; i += 97)
      text[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(string_format("%s", text.c_str()), text) << "length: " << length;
  }
}

TEST(StringUtilTest, StringFormatReadsArgumentsTwiceWhenLong) {
  // The second pass must see the same arguments in the same order.
  std::string head(2000, 'h');
  std::string result = string_format("%s|%d|%s|%.3f|%lu", head.c_str(), -42, "tail", 2.5, 7ul);
  EXPECT_EQ(result, head + "|-42|tail|2.500|7");
}

TEST(StringUtilTest, StringFormatErrorGivesEmptyText) {
  // A wide character with no multibyte form in the C locale fails to convert.
  const char* previous = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = previous ? previous : "C";
  std::setlocale(LC_CTYPE, "C");
  const wchar_t bad[] = {static_cast<wchar_t>(0xd800), 0};
  std::string result = string_format("before %ls after", bad);
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_EQ(result, "");
}

}  // namespace
