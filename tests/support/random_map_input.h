#pragma once

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "context_map/context_map.h"

namespace brevlo::testing {

// Random maps whose texts need escapes, hold multi-byte characters and are
// sometimes empty, with few distinct paths and names so that equal paths and
// tied scores are common.
class RandomMapInput {
 public:
  explicit RandomMapInput(std::uint32_t seed) : random_(seed) {}

  std::string text(std::size_t max_pieces) {
    static const char* const kPieces[] = {"a", "b", "Z", "_", "\"", "\\", "\n", "\t", "\x01", "\x1f", "/",
                                          "\x7f", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", " "};
    std::string out;
    const std::size_t count = below(max_pieces + 1);
    for (std::size_t i = 0; i < count; ++i) out += kPieces[below(std::size(kPieces))];
    return out;
  }

  std::string root() {
    std::string out = text(12);
    if (below(4) == 0) out += "\xFF\xE6\x97";  // invalid bytes, made lossy by the fit
    return out;
  }

  std::vector<FileEntry> files() {
    static const char* const kPaths[] = {"a.py", "b.ts", "src/lib.rs", "a\xC3\xA9.py", "x\"y.js"};
    std::vector<FileEntry> out(below(7));
    for (FileEntry& file : out) {
      file.path = kPaths[below(std::size(kPaths))];
      file.symbols.resize(below(7));
      for (SymbolEntry& s : file.symbols) {
        s.name = text(3);
        s.kind = static_cast<SymbolKind>(below(7));
        s.line = below(3) == 0 ? random_() : 1 + below(4);
        switch (below(3)) {
          case 0: break;
          case 1: s.signature = ""; break;
          default: s.signature = text(8);
        }
      }
    }
    return out;
  }

  std::uint64_t below(std::uint64_t n) { return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(random_); }

 private:
  std::mt19937_64 random_;
};

}  // namespace brevlo::testing
