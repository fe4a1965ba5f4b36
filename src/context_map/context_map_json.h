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

// {"path":..,"symbols":[]}: a file object with no symbols.
std::uint64_t empty_file_object_size(const std::string& path);

// {"root":..,"files":[]}: a map with no files.
std::uint64_t empty_map_size(const std::string& root);

// The exact size of a map that grows one symbol at a time, each appended to a
// file entry already in the map or to a new entry at the end of the list: the
// commas and file objects it takes, without writing anything. Saturates at
// UINT64_MAX rather than wrapping.
class GrowingMapSize {
 public:
  // A map holding `root` and no files.
  explicit GrowingMapSize(const std::string& root) : bytes_(empty_map_size(root)) {}

  std::uint64_t bytes() const { return bytes_; }

  // The size with one more symbol of `symbol_bytes` (symbol_object_size)
  // appended to an entry that holds symbols already.
  std::uint64_t with_symbol(std::uint64_t symbol_bytes) const;
  // The size with a new entry for `path` holding that one symbol.
  std::uint64_t with_new_file(const std::string& path, std::uint64_t symbol_bytes) const;

  // Takes the size that with_symbol or with_new_file gave.
  void add_symbol(std::uint64_t new_bytes) { bytes_ = new_bytes; }
  void add_new_file(std::uint64_t new_bytes) {
    bytes_ = new_bytes;
    ++files_;
  }

 private:
  std::uint64_t bytes_;
  std::uint64_t files_ = 0;
};

}  // namespace brevlo
