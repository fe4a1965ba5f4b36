/*
 * Builds the wording of type faults: a refused value is first named by its kind, with its content
 * for scalars, and that name is then set beside the expected type. Strings go through an escaping
 * of their own, which differs from the one used for JSON output.
 */
#include "json/json_type_error.h"

#include <cstdint>

#include "json/json_writer.h"

namespace brevlo {

std::string describe_found_string(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "string \"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // One past the largest Unicode code point, so it cannot collide with a real control character.
    std::uint32_t control = 0x110000;  // none
    if (byte < 0x20 || byte == 0x7F) {
      control = byte;
    } else if (byte == 0xC2 && i + 1 < text.size()) {
      // U+0080..U+009F, the C1 controls, are two bytes: C2 80..C2 9F.
      const auto next = static_cast<unsigned char>(text[i + 1]);
      // With lead byte C2 the code point equals the second byte, so C2 85 is U+0085 and needs no
      // decoding.
      if (next >= 0x80 && next <= 0x9F) {
        control = next;
        // Both bytes are covered by one escape, so the second must not be visited again.
        ++i;
      }
    }
    switch (control) {
      case 0x110000:
        if (byte == '"' || byte == '\\') out.push_back('\\');
        out.push_back(text[i]);
        break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case 0: out += "\\0"; break;
      default:
        out += "\\u{";
        if (control >= 0x10) out.push_back(kHex[control >> 4]);
        out.push_back(kHex[control & 0xF]);
        out.push_back('}');
    }
  }
  out.push_back('"');
  return out;
}

std::string describe_found(const JsonValue& value) {
  std::string out;
  switch (value.kind()) {
    case JsonValue::Kind::Null:
      return "null";
    case JsonValue::Kind::Bool:
      return value.as_bool() ? "boolean `true`" : "boolean `false`";
    case JsonValue::Kind::Unsigned:
    case JsonValue::Kind::Signed:
      out = "integer `";
      append_json(out, value);
      out.push_back('`');
      return out;
    case JsonValue::Kind::Double:
      out = "floating point `";
      append_json_double(out, value.as_double());
      out.push_back('`');
      return out;
    case JsonValue::Kind::String:
      return describe_found_string(value.as_string());
    case JsonValue::Kind::Array:
      return "sequence";
    case JsonValue::Kind::Object:
      return "map";
  }
  return out;
}

std::string invalid_type_text(std::string_view found, std::string_view expected) {
  std::string out = "invalid type: ";
  out += found;
  out += ", expected ";
  out += expected;
  return out;
}

}  // namespace brevlo
