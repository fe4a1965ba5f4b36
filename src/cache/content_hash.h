#pragma once

#include <array>
#include <string_view>

namespace brevlo {

// A file's text by its bytes: XXH3-128, strong enough that two different
// texts of one machine's trees never meet, and fast enough (several GB/s) to
// cost a fraction of reading them.
struct ContentHash {
  std::array<unsigned char, 16> bytes{};

  bool operator==(const ContentHash&) const = default;
};

ContentHash content_hash(std::string_view text);

}  // namespace brevlo
