#pragma once

#include <string>
#include <string_view>

#include "json/json_value.h"

namespace brevlo {

// How a refused value is named in "invalid type" texts: "null",
// "boolean `true`", "integer `-5`", "floating point `1.5`", "string \"a\\tb\"",
// "sequence" or "map".
std::string describe_found(const JsonValue& value);

// `string "..."` with quotation marks, backslashes and control characters
// escaped: \" \\ \t \n \r \0, any other control character as \u{1b}.
std::string describe_found_string(std::string_view text);

// "invalid type: {found}, expected {expected}"
std::string invalid_type_text(std::string_view found, std::string_view expected);

}  // namespace brevlo
