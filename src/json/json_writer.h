#pragma once

#include <string>

#include "json/json_value.h"

namespace brevlo {

// Compact JSON: no whitespace between tokens, object members in key order,
// strings escaped exactly like the context map's. The text never holds a raw
// line feed.
void append_json(std::string& out, const JsonValue& value);
std::string to_json(const JsonValue& value);

// The shortest decimal text that reads back to `value`, always with a decimal
// point or an exponent: 100.0, 0.5, 1e20, 1.5e-7, -0.0. Plain digits from
// 0.00001 up to 16 integral digits; beyond that an exponent with neither '+'
// nor leading zeros. Infinities and NaN have no JSON form and are written
// as null.
void append_json_double(std::string& out, double value);

}  // namespace brevlo
