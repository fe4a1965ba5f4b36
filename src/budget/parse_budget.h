#pragma once

#include <cstdint>
#include <string_view>

#include "common/error.h"

namespace brevlo {

// A token budget from text: white space around, an optional '+', digits, an
// optional trailing k (thousands). The error's message is one of
// "budget cannot be empty", "invalid budget value: {text}",
// "budget is too large: {text}", "budget must be greater than zero".
Result<std::uint64_t> parse_budget(std::string_view text);

}  // namespace brevlo
