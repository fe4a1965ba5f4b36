#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "context_map/context_map.h"
#include "context_map/map_format.h"
#include "ranking/pack.h"
#include "ranking/symbol_order.h"

namespace brevlo {

inline constexpr std::uint64_t BYTES_PER_TOKEN = 4;
inline constexpr std::uint64_t MIN_MAP_BYTES = 22;

struct IndexStats {
  std::uint64_t scanned_files = 0;
  std::uint64_t indexed_files = 0;
  std::uint64_t retained_files = 0;
  std::uint64_t token_budget = 0;
  std::uint64_t requested_bytes = 0;
  std::uint64_t effective_cap_bytes = 0;
  std::uint64_t output_bytes = 0;

  bool operator==(const IndexStats&) const = default;
};

struct FittedMap {
  ContextMap map;
  IndexStats stats;
};

// Keeps, symbol by symbol in `order` (a ranking of `files`), what fits in
// `token_budget` * 4 bytes of the map's text in `format`: an outline holds
// more declarations than JSON at one budget. The root is shortened, or the
// cap raised to the smallest map, when even the map without files does not
// fit. The stats' sizes are those of the text in `format`.
FittedMap fit_in_order(const std::string& resolved_root, std::vector<FileEntry> files, const SymbolOrder& order,
                       std::uint64_t scanned_files, std::uint64_t token_budget, MapFormat format = MapFormat::Json);

// The root a map shows and the bytes its text may take, as fit_in_order
// finds them: known before the ranking, for a choice made as it goes.
struct MapRoom {
  std::string root;
  std::uint64_t requested_bytes = 0;
  std::uint64_t cap = 0;
};
MapRoom map_room(const std::string& resolved_root, std::uint64_t token_budget, MapFormat format = MapFormat::Json);

// fit_in_order of a choice made already: `choice` (of `room`'s root and cap)
// was offered `order`, or a prefix of it whose choice is full.
FittedMap fit_chosen(MapRoom room, std::vector<FileEntry> files, const SymbolOrder& order, PackChoice& choice,
                     std::uint64_t scanned_files, std::uint64_t token_budget);

// fit_in_order with the default ranking, rank_by_declarations.
FittedMap fit_to_budget(const std::string& resolved_root, std::vector<FileEntry> files,
                        std::uint64_t scanned_files, std::uint64_t token_budget, MapFormat format = MapFormat::Json);

}  // namespace brevlo
