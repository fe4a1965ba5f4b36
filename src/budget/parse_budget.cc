#include "budget/parse_budget.h"

#include <limits>
#include <optional>
#include <string>

#include "common/utf8.h"

namespace brevlo {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// Sixteen decimal digits stay below 10^16, far under 2^64, so such a string
// needs no overflow check per digit.
constexpr std::size_t kUncheckedDigits = 16;

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// An optional '+' and then one or more ASCII digits, as a value within 64
// bits; nothing otherwise.
std::optional<std::uint64_t> read_unsigned(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!is_ascii_digit(c)) return std::nullopt;
  }
  std::uint64_t value = 0;
  if (text.size() <= kUncheckedDigits) {
    for (char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
  }
  for (char c : text) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    if (value > (kMax - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

Result<std::uint64_t> parse_budget(std::string_view text) {
  // Text that is not UTF-8 cannot be a number, and its stray bytes must not
  // be decoded as white space by the trimming below.
  if (!is_valid_utf8(text)) return Error("invalid budget value: " + std::string(text));

  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return Error("budget cannot be empty");

  std::string lowered(trimmed);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }

  std::string_view number = lowered;
  const bool thousands = number.back() == 'k';
  if (thousands) number.remove_suffix(1);

  std::optional<std::uint64_t> value = read_unsigned(number);
  if (!value) return Error("invalid budget value: " + std::string(text));

  std::uint64_t tokens = *value;
  if (thousands) {
    if (tokens > kMax / 1000) return Error("budget is too large: " + std::string(text));
    tokens *= 1000;
  }
  if (tokens == 0) return Error("budget must be greater than zero");
  return tokens;
}

}  // namespace brevlo
