/*
 * Serialises a JsonValue tree by appending to a string the caller owns. append_json switches on
 * the value's kind, hands scalars to the append helpers and calls itself for array elements and
 * member values, so the text grows left to right in one buffer. Doubles take a longer path:
 * to_chars supplies digits and an exponent, and append_json_double lays them out anew. to_json
 * runs the same walk on a fresh string.
 */
#include "json/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "json/json_string.h"

namespace brevlo {
namespace {

void append_json_int(std::string& out, std::int64_t value) {
  char digits[24];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;  // 20 characters always suffice for 64 bits and a sign
  out.append(digits, end);
}

}  // namespace

void append_json_double(std::string& out, double value) {
  // Tested before the sign is written, so negative infinity gives null and not -null.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // signbit also sees the sign of -0.0, which a comparison with zero would miss.
  if (std::signbit(value)) out.push_back('-');
  value = std::fabs(value);
  if (value == 0) {
    out += "0.0";
    return;
  }

  // Shortest round-trip digits come from to_chars in scientific form
  // ("d.ddde±x"); only their layout is ours.
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
  (void)ec;  // 17 digits, a point and a 4-character exponent always fit
  const std::string_view scientific(text, static_cast<std::size_t>(end - text));
  const std::size_t e = scientific.find('e');
  std::string digits;
  digits.push_back(scientific[0]);
  // A lone digit ("1e+20") puts e at 1; e - 2 would then wrap around and pull the exponent's
  // characters into the digits.
  if (e > 1) digits.append(scientific.substr(2, e - 2));
  int exponent = 0;
  std::string_view exponent_text = scientific.substr(e + 1);
  // from_chars accepts a minus but no plus. Parsing to an int also drops padding zeros: "-07"
  // becomes -7.
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  // value = 0.digits * 10^point, so `point` digits stand before the decimal point.
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;
  // 100 arrives as "1e+02": digits "1", point 3, so two zeros are added before ".0".
  if (length <= point && point <= 16) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (0 < point && point <= 16) {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out.push_back('.');
    out.append(digits, static_cast<std::size_t>(point));
  } else if (-5 < point && point <= 0) {
    // 0.00012 has digits "12" and point -3: three zeros go between "0." and the digits.
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out.push_back(digits[0]);
    if (length > 1) {
      out.push_back('.');
      out.append(digits, 1);
    }
    out.push_back('e');
    // One digit stands before the decimal point here, so the exponent is the parsed one, not
    // `point`.
    append_json_int(out, exponent);
  }
}

void append_json(std::string& out, const JsonValue& value) {
  switch (value.kind()) {
    case JsonValue::Kind::Null:
      out += "null";
      return;
    case JsonValue::Kind::Bool:
      out += value.as_bool() ? "true" : "false";
      return;
    case JsonValue::Kind::Unsigned:
      append_json_uint(out, value.as_unsigned());
      return;
    case JsonValue::Kind::Signed:
      append_json_int(out, value.as_signed());
      return;
    case JsonValue::Kind::Double:
      append_json_double(out, value.as_double());
      return;
    case JsonValue::Kind::String:
      append_json_string(out, value.as_string());
      return;
    case JsonValue::Kind::Array: {
      out.push_back('[');
      bool first = true;
      for (const JsonValue& element : value.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        append_json(out, element);
      }
      out.push_back(']');
      return;
    }
    case JsonValue::Kind::Object: {
      out.push_back('{');
      bool first = true;
      for (const JsonMember& member : value.as_object().members()) {
        if (!first) out.push_back(',');
        first = false;
        append_json_string(out, member.key);
        out.push_back(':');
        append_json(out, member.value);
      }
      out.push_back('}');
      return;
    }
  }
}

std::string to_json(const JsonValue& value) {
  std::string out;
  append_json(out, value);
  return out;
}

}  // namespace brevlo
