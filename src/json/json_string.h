#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace brevlo {

// JSON string writing shared by the context map and the JSON-RPC writer:
// only '"', '\\' and bytes below 0x20 are escaped (\b \t \n \f \r, else \u00xx
// in lowercase hex); every other byte, '/' and DEL included, is copied.

// Appends `text` as a quoted JSON string.
void append_json_string(std::string& out, std::string_view text);

// Length of what append_json_string writes for `text`, quotes included.
std::uint64_t json_string_size(std::string_view text);

// Appends `value` in plain decimal.
void append_json_uint(std::string& out, std::uint64_t value);

// Number of decimal digits of `value`.
std::uint64_t decimal_digits(std::uint64_t value);

}  // namespace brevlo
