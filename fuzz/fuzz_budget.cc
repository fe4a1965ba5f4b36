// parse_budget against a plain reference: accepted exactly when the text is
// white space, an optional '+', ASCII digits, an optional k or K, white space,
// and the value fits in 64 bits and is not zero.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "budget/parse_budget.h"
#include "common/utf8.h"

namespace {

std::optional<std::uint64_t> reference(std::string_view text) {
  std::string_view t = brevlo::trim_white_space(text);
  bool thousands = false;
  if (!t.empty() && (t.back() == 'k' || t.back() == 'K')) {
    thousands = true;
    t.remove_suffix(1);
  }
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return std::nullopt;
  unsigned __int128 value = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > UINT64_MAX) return std::nullopt;
  }
  if (thousands) value *= 1000;
  if (value > UINT64_MAX || value == 0) return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  // Budget texts reach the parser as UTF-8 only (arguments are checked first,
  // JSON strings are UTF-8 by construction).
  if (!brevlo::is_valid_utf8(text)) return 0;
  brevlo::Result<std::uint64_t> got = brevlo::parse_budget(text);
  std::optional<std::uint64_t> want = reference(text);
  if (got.ok() != want.has_value()) std::abort();
  if (got.ok() && got.value() != *want) std::abort();
  if (!got.ok()) {
    const std::string& m = got.error().message;
    bool known = m == "budget cannot be empty" || m == "budget must be greater than zero" ||
                 m == "invalid budget value: " + std::string(text) || m == "budget is too large: " + std::string(text);
    if (!known) std::abort();
  }
  return 0;
}
