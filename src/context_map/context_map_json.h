#pragma once

#include <cstdint>
#include <string>

#include "common/error.h"
#include "context_map/context_map.h"

namespace brevlo {

// The map as compact JSON: {"root":..,"files":[{"path":..,"symbols":[{"name":..,
// "kind":..,"line":..,"signature":..|null}]}]}, no whitespace anywhere.
// Fails only with "failed to serialize context map".
Result<std::string> serialize_context_map(const ContextMap& map);

// Exact byte length of serialize_context_map(map), or UINT64_MAX if it failed.
std::uint64_t serialized_size(const ContextMap& map);

// Exact sizes of the pieces of the text, for measuring a map as it grows
// without writing it.

// {"name":..,"kind":..,"line":..,"signature":..}
std::uint64_t symbol_object_size(const SymbolEntry& symbol);
// At most symbol_object_size(symbol), without reading the texts.
std::uint64_t symbol_object_size_at_least(const SymbolEntry& symbol);

// {"path":..,"symbols":[]}: a file object with no symbols.
std::uint64_t empty_file_object_size(const std::string& path);

// {"root":..,"files":[]}: a map with no files.
std::uint64_t empty_map_size(const std::string& root);

// GrowingMapSize (map_format.h) adds these up as a map grows.

}  // namespace brevlo
