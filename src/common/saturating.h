#pragma once

#include <cstdint>
#include <limits>

namespace brevlo {

// Sums and products of sizes and scores that stop at the largest value
// instead of wrapping around.
inline constexpr std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) {
  return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

inline constexpr std::uint64_t multiply_saturating(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > std::numeric_limits<std::uint64_t>::max() / b ? std::numeric_limits<std::uint64_t>::max()
                                                                     : a * b;
}

}  // namespace brevlo
