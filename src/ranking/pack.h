#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context_map/context_map.h"
#include "context_map/map_format.h"
#include "ranking/symbol_order.h"

namespace brevlo {

// The packing's choice made one candidate at a time, as a ranking hands them
// on: a ranking that offers each declaration it takes can stop once the map
// is full, instead of ordering every declaration of the tree when the map
// holds a hundred of them.
class PackChoice {
 public:
  // A map of `root` and no files, within `cap` bytes of its text in
  // `format`, made of the symbols of `files` (whose paths are read here).
  PackChoice(const std::string& root, const std::vector<FileEntry>& files, std::uint64_t cap,
             MapFormat format = MapFormat::Json);

  // The next candidate, taken when it fits (see pack_symbols).
  void offer(const std::vector<FileEntry>& files, SymbolRef ref);
  // True when no symbol of `files` fits any more, whatever is offered next:
  // the room left is less than the smallest of them takes. Their texts must
  // be as they will be packed.
  bool full(const std::vector<FileEntry>& files);
  // Appends to `map`, which holds the root and no files, the symbols taken
  // from `order`, of which the offered ones are a prefix and the rest must
  // not fit. Kept symbols are moved out of `files`. Returns the exact size of
  // the map's text.
  std::uint64_t pack(ContextMap& map, std::vector<FileEntry>& files, const SymbolOrder& order);

 private:
  std::uint64_t cap_;
  GrowingMapSize size_;
  std::vector<std::uint32_t> group_;  // per file: the first file of its path
  std::vector<std::uint32_t> entry_of_group_;
  std::vector<std::uint32_t> entry_of_offer_;
  std::vector<std::size_t> entry_sizes_;
  std::vector<std::uint32_t> entry_file_;
  std::optional<std::uint64_t> smallest_;  // what the smallest symbol adds, found once
};

// Appends to `map`, which holds its root and no files, every symbol of
// `order` that keeps the map's text in `format` within `cap` bytes, trying
// them one by one and passing over those that do not fit. A symbol goes to the entry of
// its file's path, which is made at the end of the list when its first symbol
// fits; files with equal paths share one entry. Kept symbols are moved out of
// `files`. Returns the exact size of the map's text.
std::uint64_t pack_symbols(ContextMap& map, std::vector<FileEntry>& files, const SymbolOrder& order,
                           std::uint64_t cap, MapFormat format = MapFormat::Json);

}  // namespace brevlo
