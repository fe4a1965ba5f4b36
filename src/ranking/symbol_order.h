#pragma once

#include <cstdint>
#include <vector>

namespace brevlo {

// What a ranking hands to packing. One symbol of a file list:
// files[file].symbols[symbol].
struct SymbolRef {
  std::uint32_t file;
  std::uint32_t symbol;

  bool operator==(const SymbolRef&) const = default;
};

// A ranking's answer: the symbols to try, best first. Each symbol at most once.
using SymbolOrder = std::vector<SymbolRef>;

}  // namespace brevlo
