#include "common/utf8.h"

#include <gtest/gtest.h>

namespace brevlo {
namespace {

TEST(Utf8, Validity) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii text that is longer than one word", true},
      {"caf\xC3\xA9", true},
      {"\xF0\x9F\x97\xBA\xEF\xB8\x8F", true},
      {"\xED\x9F\xBF", true},          // U+D7FF
      {"\xF4\x8F\xBF\xBF", true},      // U+10FFFF
      {"\xC3", false},                 // truncated
      {"\xC0\xAF", false},             // overlong
      {"\xE0\x80\xAF", false},         // overlong
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // above U+10FFFF
      {"abcdefgh\xFF", false},
      {"\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(Utf8, LossyReplacesMaximalInvalidParts) {
  EXPECT_EQ(lossy_utf8("ok"), "ok");
  EXPECT_EQ(lossy_utf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  // A truncated three-byte sequence is one replacement, not two.
  EXPECT_EQ(lossy_utf8("\xE2\x82" "x"), "\xEF\xBF\xBD" "x");
  // A surrogate's lead byte starts no valid prefix: every byte is replaced.
  EXPECT_EQ(lossy_utf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(lossy_utf8("caf\xC3\xA9"), "caf\xC3\xA9");
}

TEST(Utf8, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_white_space(" \t\v\f\r\n x y \n"), "x y");
  EXPECT_EQ(trim_white_space("\xC2\xA0" "fn f()\xE3\x80\x80"), "fn f()");
  EXPECT_EQ(trim_white_space("\xC2\x85\xE2\x80\x8A\xE2\x80\xA8" "a\xE2\x80\xAF\xE2\x81\x9F"), "a");
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B" "a"), "\xE2\x80\x8B" "a");  // zero width space is not White_Space
  EXPECT_EQ(trim_white_space("   "), "");
  EXPECT_EQ(trim_white_space(""), "");
}

}  // namespace
}  // namespace brevlo
