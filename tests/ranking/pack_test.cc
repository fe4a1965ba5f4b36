#include "ranking/pack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "context_map/context_map_json.h"
#include "context_map/context_map_outline.h"
#include "context_map/map_format.h"
#include "support/map_outline.h"
#include "support/random_map_input.h"

namespace brevlo {
namespace {

using testing::outline;

SymbolEntry fn(std::string name, std::uint64_t line = 1) {
  return SymbolEntry{std::move(name), SymbolKind::Function, line, std::nullopt};
}

// Orders that jump between files: entries come in the order their first
// symbol was kept, symbols in the order they were tried.
TEST(PackSymbols, InterleavedOrders) {
  const std::vector<FileEntry> files = {
      FileEntry{"a.py", {fn("a0"), fn("a1"), fn(std::string(1000, 'x'))}},
      FileEntry{"b.py", {fn("b0"), fn("b1")}},
      FileEntry{"a.py", {fn("c0")}},  // the same path as the first file
  };
  struct Case {
    const char* label;
    SymbolOrder order;
    std::uint64_t cap;
    std::string outline;
  } cases[] = {
      {"files in order of their first symbol", {{1, 1}, {0, 0}, {1, 0}, {0, 1}}, 1000, "b.py:b1,b0|a.py:a0,a1"},
      {"equal paths share the entry made first", {{2, 0}, {1, 0}, {0, 1}}, 1000, "a.py:c0,a1|b.py:b0"},
      {"a symbol too large is passed over", {{0, 2}, {1, 0}, {0, 0}}, 1000, "b.py:b0|a.py:a0"},
      // 108 bytes hold one file of one unsigned one-letter function; two
      // letters take one byte more.
      {"nothing fits", {{0, 0}, {1, 0}}, 108, ""},
      {"an entry is made only when its symbol fits", {{0, 0}, {1, 0}}, 109, "a.py:a0"},
      {"an empty order", {}, 1000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<FileEntry> input = files;
    ContextMap map{"/w", {}};
    const std::uint64_t size = pack_symbols(map, input, c.order, c.cap);
    EXPECT_EQ(outline(map), c.outline);
    EXPECT_EQ(size, serialized_size(map));
    EXPECT_LE(size, std::max<std::uint64_t>(c.cap, 22));
  }
}

std::uint64_t text_size(const ContextMap& map, MapFormat format) {
  return format == MapFormat::Json ? serialized_size(map) : write_outline(map).size();
}

// The packing as literally as it can be written: each candidate a whole map,
// copied and measured by the size of its text.
ContextMap literal_pack(ContextMap current, const std::vector<FileEntry>& files, const SymbolOrder& order,
                        std::uint64_t cap, MapFormat format = MapFormat::Json) {
  for (const SymbolRef ref : order) {
    ContextMap candidate = current;
    const FileEntry& file = files[ref.file];
    auto entry = std::find_if(candidate.files.begin(), candidate.files.end(),
                              [&](const FileEntry& e) { return e.path == file.path; });
    if (entry != candidate.files.end()) {
      entry->symbols.push_back(file.symbols[ref.symbol]);
    } else {
      candidate.files.push_back(FileEntry{file.path, {file.symbols[ref.symbol]}});
    }
    if (text_size(candidate, format) <= cap) current = std::move(candidate);
  }
  return current;
}

TEST(PackSymbols, MatchesLiteralPackingOnRandomOrders) {
  testing::RandomMapInput input(7734);
  for (int round = 0; round < 2000; ++round) {
    const std::string root = input.text(6);
    const std::vector<FileEntry> files = input.files();
    SymbolOrder order;
    for (std::uint32_t f = 0; f < files.size(); ++f) {
      for (std::uint32_t s = 0; s < files[f].symbols.size(); ++s) {
        if (input.below(5) != 0) order.push_back({f, s});  // some symbols never tried
      }
    }
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[input.below(i)]);
    const std::uint64_t full = serialized_size(ContextMap{root, files});
    const std::uint64_t cap = input.below(3) == 0 ? UINT64_MAX : empty_map_size(root) + input.below(full + 1);
    SCOPED_TRACE("round " + std::to_string(round) + ", cap " + std::to_string(cap));

    const ContextMap expected = literal_pack(ContextMap{root, {}}, files, order, cap);
    std::vector<FileEntry> input_files = files;
    ContextMap map{root, {}};
    const std::uint64_t size = pack_symbols(map, input_files, order, cap);
    ASSERT_EQ(map, expected);
    ASSERT_EQ(size, serialized_size(map));
  }
}

// A choice that says it is full has no room for any symbol of the files,
// so the map of a prefix ending there is the whole order's map. The rounds
// check that it does say so before the end of many orders.
TEST(PackChoice, FullTakesNothingMore) {
  testing::RandomMapInput input(4405);
  int cut = 0;
  for (int round = 0; round < 2000; ++round) {
    const MapFormat format = round % 2 == 0 ? MapFormat::Json : MapFormat::Outline;
    const std::string root = input.text(6);
    const std::vector<FileEntry> files = input.files();
    SymbolOrder order;
    for (std::uint32_t f = 0; f < files.size(); ++f) {
      for (std::uint32_t s = 0; s < files[f].symbols.size(); ++s) order.push_back({f, s});
    }
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[input.below(i)]);
    const std::uint64_t full = text_size(ContextMap{root, files}, format);
    const std::uint64_t empty = text_size(ContextMap{root, {}}, format);
    const std::uint64_t cap = empty + input.below(full - empty + 1);
    SCOPED_TRACE("round " + std::to_string(round) + ", cap " + std::to_string(cap));

    const ContextMap expected = literal_pack(ContextMap{root, {}}, files, order, cap, format);
    PackChoice choice(root, files, cap, format);
    SymbolOrder offered;
    while (offered.size() < order.size() && !choice.full(files)) {
      offered.push_back(order[offered.size()]);
      choice.offer(files, offered.back());
    }
    if (offered.size() < order.size()) {
      ++cut;
      const ContextMap now = literal_pack(ContextMap{root, {}}, files, offered, cap, format);
      ASSERT_EQ(literal_pack(now, files, order, cap, format), now) << "a symbol fits the full map";
    }
    std::vector<FileEntry> input_files = files;
    ContextMap map{root, {}};
    const std::uint64_t size = choice.pack(map, input_files, offered);
    ASSERT_EQ(map, expected);
    ASSERT_EQ(size, text_size(map, format));
  }
  EXPECT_GT(cut, 200);
}

// In outline form the packing keeps exactly what literal packing keeps: never
// over the cap, and every symbol that still fits is taken.
TEST(PackSymbols, MatchesLiteralOutlinePackingOnRandomOrders) {
  testing::RandomMapInput input(2718);
  for (int round = 0; round < 2000; ++round) {
    const std::string root = input.text(6);
    std::vector<FileEntry> files = input.files();
    // Paths that open with a space take an escape in the outline.
    if (!files.empty() && input.below(3) == 0) files[0].path = " " + input.text(3);
    SymbolOrder order;
    for (std::uint32_t f = 0; f < files.size(); ++f) {
      for (std::uint32_t s = 0; s < files[f].symbols.size(); ++s) {
        if (input.below(5) != 0) order.push_back({f, s});
      }
    }
    for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[input.below(i)]);
    const std::uint64_t full = outline_size(ContextMap{root, files});
    const std::uint64_t cap = input.below(3) == 0 ? UINT64_MAX : outline_root_size(root) + input.below(full + 1);
    SCOPED_TRACE("round " + std::to_string(round) + ", cap " + std::to_string(cap));

    const ContextMap expected = literal_pack(ContextMap{root, {}}, files, order, cap, MapFormat::Outline);
    std::vector<FileEntry> input_files = files;
    ContextMap map{root, {}};
    const std::uint64_t size = pack_symbols(map, input_files, order, cap, MapFormat::Outline);
    ASSERT_EQ(map, expected);
    ASSERT_EQ(size, write_outline(map).size());
    ASSERT_LE(size, cap);
  }
}

}  // namespace
}  // namespace brevlo
