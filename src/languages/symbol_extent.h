#pragma once

#include <cstdint>
#include <string>

namespace brevlo {

// What a declaration spans and what holds it, beside its map entry: what a
// reader of one declaration needs and the map never shows.
struct SymbolExtent {
  std::uint64_t last_line = 0;  // 1-based, never before the entry's line
  // The name of the class, type, module or impl block the declaration
  // belongs to, as the code says it (a Go receiver, a C++ qualifier, a Rust
  // impl's type) or else by where it sits; empty at the top level.
  std::string container;

  bool operator==(const SymbolExtent&) const = default;
};

}  // namespace brevlo
