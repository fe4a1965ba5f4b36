#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brevlo {

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, nothing
// above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// `bytes` as UTF-8 text, each maximal invalid subsequence replaced by U+FFFD
// (the "substitution of maximal subparts" practice).
std::string lossy_utf8(std::string_view bytes);

// True for the code points with the Unicode White_Space property.
bool is_white_space(char32_t c);

// `text` without leading and trailing White_Space characters. `text` must be
// valid UTF-8.
std::string_view trim_white_space(std::string_view text);

// Number of bytes of the UTF-8 sequence that starts with `lead` (1 for ASCII
// and for bytes that cannot start a sequence).
std::size_t utf8_sequence_length(unsigned char lead);

}  // namespace brevlo
