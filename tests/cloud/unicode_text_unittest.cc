#include "cloud/unicode_text.h"

#include <gtest/gtest.h>

#include <clocale>

namespace cloud_internal {
namespace {

TEST(UnicodeTextTest, LowerCaseAndComposition) {
  EXPECT_EQ(unicode_lowercase("/Foo/BAR"), "/foo/bar");
  EXPECT_EQ(unicode_lowercase("\xc3\x89T\xc3\x89"), "\xc3\xa9t\xc3\xa9");  // ÉTÉ
  EXPECT_EQ(unicode_lowercase("\xce\xa3\xce\x9f\xce\xa6\xce\x9f\xce\xa3"),
            "\xcf\x83\xce\xbf\xcf\x86\xce\xbf\xcf\x82");  // final sigma
  // The root locale: a capital I lowers to i even where the process locale
  // would choose otherwise.
  EXPECT_EQ(unicode_lowercase("I"), "i");
  EXPECT_FALSE(unicode_lowercase("\xff"));

  EXPECT_EQ(unicode_nfc("e\xcc\x81"), "\xc3\xa9");                     // e + combining acute
  EXPECT_EQ(unicode_nfc("\xc3\xa9"), "\xc3\xa9");                      // already composed
  EXPECT_EQ(unicode_nfc("\xe1\x84\x80\xe1\x85\xa1"), "\xea\xb0\x80");  // Hangul jamo
  EXPECT_FALSE(unicode_nfc("\xc0\xaf"));
}

}  // namespace
}  // namespace cloud_internal
