#pragma once

#include <cstdint>
#include <vector>

#include "context_map/context_map.h"
#include "context_map/map_format.h"
#include "ranking/symbol_order.h"

namespace brevlo {

// Appends to `map`, which holds its root and no files, every symbol of
// `order` that keeps the map's text in `format` within `cap` bytes, trying
// them one by one and passing over those that do not fit. A symbol goes to the entry of
// its file's path, which is made at the end of the list when its first symbol
// fits; files with equal paths share one entry. Kept symbols are moved out of
// `files`. Returns the exact size of the map's text.
std::uint64_t pack_symbols(ContextMap& map, std::vector<FileEntry>& files, const SymbolOrder& order,
                           std::uint64_t cap, MapFormat format = MapFormat::Json);

}  // namespace brevlo
