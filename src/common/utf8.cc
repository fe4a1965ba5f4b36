/*
 * Checks, repairs and trims UTF-8 text. Validation and repair share one loop: ascii_run skips
 * plain bytes, then sequence_at judges the sequence that follows, its sign telling valid from
 * invalid and its magnitude how many bytes to move on. Trimming decodes characters at both ends
 * without validating them, so it relies on its input being well-formed.
 */
#include "common/utf8.h"

#include <cstdint>
#include <cstring>

namespace brevlo {
namespace {

// Length of the valid UTF-8 sequence at `p` (at most `n` bytes available), or
// the length of its maximal invalid prefix negated (at least 1 byte).
// Follows the well-formed byte sequence table of Unicode chapter 3.
long sequence_at(const unsigned char* p, std::size_t n) {
  // Read without looking at `n`, so a caller must have at least one byte left.
  unsigned char b0 = p[0];
  if (b0 < 0x80) return 1;
  std::size_t need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 2;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 3;
    // Four leads narrow the second byte: E0 and F0 to shut out overlong forms, ED surrogates, F4
    // code points above U+10FFFF.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 4;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  for (std::size_t i = 1; i < need; ++i) {
    // The text ends inside the sequence: a final E2 82 gives -2, so both bytes become one
    // replacement.
    if (i >= n) return -static_cast<long>(i);
    unsigned char b = p[i];
    unsigned char min = i == 1 ? lo : 0x80;
    unsigned char max = i == 1 ? hi : 0xBF;
    // The offending byte is not counted, so it is looked at afresh as a lead: E2 41 gives -1 and
    // the 'A' survives.
    if (b < min || b > max) return -static_cast<long>(i);
  }
  return static_cast<long>(need);
}

// Bytes from `i` onwards that are plain ASCII, checked a word at a time.
std::size_t ascii_run(const unsigned char* p, std::size_t n, std::size_t i) {
  while (i + 8 <= n) {
    std::uint64_t word;
    // Copied because `p + i` need not be aligned for a 64-bit read.
    std::memcpy(&word, p + i, 8);
    // Some byte has its high bit set; the byte loop below finds which.
    if (word & 0x8080808080808080ULL) break;
    i += 8;
  }
  while (i < n && p[i] < 0x80) ++i;
  return i;
}

// `len` must be the sequence's true length. E2 80 A8 gives 0x2000 | 0 | 0x28, which is U+2028.
char32_t decode_at(const unsigned char* p, std::size_t len) {
  switch (len) {
    case 1: return p[0];
    case 2: return (char32_t(p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    case 3: return (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    default:
      return (char32_t(p[0] & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
             (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
  }
}

}  // namespace

bool is_valid_utf8(std::string_view text) {
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  std::size_t i = 0;
  while (true) {
    i = ascii_run(p, n, i);
    if (i >= n) return true;
    long len = sequence_at(p + i, n - i);
    if (len < 0) return false;
    i += static_cast<std::size_t>(len);
  }
}

std::string lossy_utf8(std::string_view bytes) {
  auto p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
  std::string out;
  // Only a starting size: one invalid byte grows to three.
  out.reserve(n);
  std::size_t i = 0;
  while (i < n) {
    std::size_t run_end = ascii_run(p, n, i);
    out.append(bytes.data() + i, run_end - i);
    i = run_end;
    if (i >= n) break;
    long len = sequence_at(p + i, n - i);
    if (len > 0) {
      out.append(bytes.data() + i, static_cast<std::size_t>(len));
      i += static_cast<std::size_t>(len);
    } else {
      out.append("\xEF\xBF\xBD");
      i += static_cast<std::size_t>(-len);
    }
  }
  return out;
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20:
    case 0x85: case 0xA0: case 0x1680:
    case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::size_t utf8_sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  return 1;
}

std::string_view trim_white_space(std::string_view text) {
  auto p = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    std::size_t len = utf8_sequence_length(p[begin]);
    // The length test comes first, so decoding stays inside the view.
    if (begin + len > end || !is_white_space(decode_at(p + begin, len))) break;
    begin += len;
  }
  // Stops at `begin`, so a text of nothing but white space gives an empty view.
  while (end > begin) {
    // Step back to the lead byte of the last character.
    std::size_t start = end - 1;
    while (start > begin && (p[start] & 0xC0) == 0x80) --start;
    if (!is_white_space(decode_at(p + start, end - start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace brevlo
