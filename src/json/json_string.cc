/*
 * Writes strings and unsigned integers as JSON text and computes their lengths without writing
 * them. Both string functions consult the one table kEscape, which keeps the computed size equal
 * to the bytes appended; a new escape form has to be reflected in both.
 */
#include "json/json_string.h"

#include <array>
#include <charconv>

namespace brevlo {
namespace {

// For each byte: 0 to copy it, otherwise the letter after the backslash
// ('u' for the six-byte \u00xx form).
constexpr std::array<char, 256> make_escape_table() {
  std::array<char, 256> table{};
  // Has to run before the assignments below, which replace five of these entries with their short
  // forms.
  for (int b = 0; b < 0x20; ++b) table[b] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}

constexpr std::array<char, 256> kEscape = make_escape_table();

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  // Start of the bytes not yet copied; unescaped stretches are appended whole rather than byte by
  // byte.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    char escape = kEscape[byte];
    if (escape == 0) continue;
    out.append(text.data() + run, i - run);
    run = i + 1;
    if (escape == 'u') {
      const char seq[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(seq, 6);
    } else {
      const char seq[2] = {'\\', escape};
      out.append(seq, 2);
    }
  }
  out.append(text.data() + run, text.size() - run);
  out.push_back('"');
}

std::uint64_t json_string_size(std::string_view text) {
  std::uint64_t size = 2 + text.size();
  for (char c : text) {
    char escape = kEscape[static_cast<unsigned char>(c)];
    // The source byte is already counted, so the six-byte form adds 5 and the two-byte form 1. An
    // "a" and a line break give 2 + 2 + 1 = 5.
    if (escape != 0) size += escape == 'u' ? 5 : 1;
  }
  return size;
}

void append_json_uint(std::string& out, std::uint64_t value) {
  char digits[20];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  (void)ec;  // 20 digits always suffice for 64 bits
  out.append(digits, end);
}

std::uint64_t decimal_digits(std::uint64_t value) {
  // Starts at one because zero is still written with one digit.
  std::uint64_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace brevlo
