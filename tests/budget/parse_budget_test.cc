#include "budget/parse_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace brevlo {
namespace {

struct Case {
  std::string text;
  std::uint64_t tokens;  // expected value when `message` is empty
  std::string message;   // expected rejection, or empty
};

const std::string kIdeographicSpace = "\xE3\x80\x80";  // U+3000
const std::string kNextLine = "\xC2\x85";              // U+0085
const std::string kNoBreakSpace = "\xC2\xA0";          // U+00A0

TEST(ParseBudget, AcceptsAndRejects) {
  const Case cases[] = {
      {"32000", 32000, ""},
      {"32k", 32000, ""},
      {" 8K ", 8000, ""},
      {"+5", 5, ""},
      {"007", 7, ""},
      {"+0012k", 12000, ""},
      {"", 0, "budget cannot be empty"},
      {" \t\n\v\f\r ", 0, "budget cannot be empty"},
      {kIdeographicSpace + kNextLine + kNoBreakSpace, 0, "budget cannot be empty"},
      {"0", 0, "budget must be greater than zero"},
      {"0k", 0, "budget must be greater than zero"},
      {"+000K", 0, "budget must be greater than zero"},
      {"k", 0, "invalid budget value: k"},
      {"K", 0, "invalid budget value: K"},
      {"+k", 0, "invalid budget value: +k"},
      {"5 k", 0, "invalid budget value: 5 k"},
      {"5kk", 0, "invalid budget value: 5kk"},
      {"1.5k", 0, "invalid budget value: 1.5k"},
      {"-1", 0, "invalid budget value: -1"},
      {"1e3", 0, "invalid budget value: 1e3"},
      {"+", 0, "invalid budget value: +"},
      {"++5", 0, "invalid budget value: ++5"},
      {"1_000", 0, "invalid budget value: 1_000"},
      {"5m", 0, "invalid budget value: 5m"},
      {"18446744073709551615", 18446744073709551615u, ""},
      {"00000000000000000000018446744073709551615", 18446744073709551615u, ""},
      {"18446744073709551616", 0, "invalid budget value: 18446744073709551616"},
      {"99999999999999999999", 0, "invalid budget value: 99999999999999999999"},
      {"18446744073709551k", 18446744073709551000u, ""},
      {"18446744073709552k", 0, "budget is too large: 18446744073709552k"},
      {" 12x ", 0, "invalid budget value:  12x "},
      {" 12X\t", 0, "invalid budget value:  12X\t"},
      // White space beyond ASCII around the number is trimmed; inside it is not.
      {kIdeographicSpace + "7k" + kIdeographicSpace, 7000, ""},
      {kNextLine + "42" + kNoBreakSpace, 42, ""},
      {"4" + kNoBreakSpace + "2", 0, "invalid budget value: 4" + kNoBreakSpace + "2"},
      // Digits of other scripts are not ASCII digits.
      {"\xD9\xA5", 0, "invalid budget value: \xD9\xA5"},                   // ARABIC-INDIC FIVE
      {"\xEF\xBC\x95", 0, "invalid budget value: \xEF\xBC\x95"},           // FULLWIDTH FIVE
      {"1\xEF\xBC\x90k", 0, "invalid budget value: 1\xEF\xBC\x90k"},       // 1, FULLWIDTH ZERO, k
      // Bytes that are not UTF-8 are never white space, even when they would
      // decode to it if read carelessly (C2 20 as U+00A0, a lone 0x85 as U+0085).
      {"\xC2 ", 0, "invalid budget value: \xC2 "},
      {"5\x85", 0, "invalid budget value: 5\x85"},
      {"\x85", 0, "invalid budget value: \x85"},
      {std::string("5\0", 2), 0, "invalid budget value: " + std::string("5\0", 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("budget text \"" + c.text + "\"");
    Result<std::uint64_t> result = parse_budget(c.text);
    if (c.message.empty()) {
      ASSERT_TRUE(result.ok()) << result.error().message;
      EXPECT_EQ(result.value(), c.tokens);
    } else {
      ASSERT_FALSE(result.ok()) << result.value();
      EXPECT_EQ(result.error().message, c.message);
    }
  }
}

// The smallest and largest value of every digit count reads back as itself,
// on both sides of the sixteen-digit boundary where the overflow checks begin.
TEST(ParseBudget, RoundTripsEveryDigitCount) {
  std::uint64_t power = 1;  // 10^(digits - 1)
  for (int digits = 1; digits <= 20; ++digits) {
    const std::uint64_t largest = digits == 20 ? UINT64_MAX : power * 10 - 1;
    for (std::uint64_t v : {power, largest}) {
      SCOPED_TRACE(std::to_string(v));
      Result<std::uint64_t> result = parse_budget(std::to_string(v));
      ASSERT_TRUE(result.ok()) << result.error().message;
      EXPECT_EQ(result.value(), v);
    }
    if (digits < 20) power *= 10;
  }
}

}  // namespace
}  // namespace brevlo
