#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "context_map/context_map.h"

namespace brevlo {

// The text forms of a map: the compact JSON (context_map_json.h) and the
// outline (context_map_outline.h), which holds the same declarations in
// fewer bytes.
enum class MapFormat : std::uint8_t { Json, Outline };

// "json", "outline"; and the format of one of those names.
std::span<const std::string_view> map_format_names();
std::optional<MapFormat> map_format_named(std::string_view name);
inline constexpr std::string_view kExpectedMapFormat = "expected json or outline";

// The map's text in `format`. Fails only as serialize_context_map does.
Result<std::string> write_map_text(const ContextMap& map, MapFormat format);

// Exact sizes of the pieces of a map's text in `format`, for measuring a map
// as it grows without writing it.

// The map holding `root` and no files.
std::uint64_t empty_map_text_size(MapFormat format, const std::string& root);

// What one character of the root other than its first takes, for shortening
// a root from its end.
std::uint64_t root_character_size(MapFormat format, std::string_view character);

// The exact size of a map that grows one symbol at a time, each appended to a
// file entry already in the map or to a new entry at the end of the list: the
// separators and file entries it takes, without writing anything. Saturates
// at UINT64_MAX rather than wrapping.
class GrowingMapSize {
 public:
  // A map holding `root` and no files, written in `format`.
  explicit GrowingMapSize(const std::string& root, MapFormat format = MapFormat::Json)
      : format_(format), bytes_(empty_map_text_size(format, root)) {}

  std::uint64_t bytes() const { return bytes_; }

  // What `symbol` takes in the text, for with_symbol and with_new_file.
  std::uint64_t symbol_size(const SymbolEntry& symbol) const;
  // At most symbol_size(symbol), without reading its texts: a map with room
  // for less passes a symbol over without measuring it.
  std::uint64_t symbol_size_at_least(const SymbolEntry& symbol) const;

  // The size with one more symbol of `symbol_bytes` (symbol_size) appended to
  // an entry that holds symbols already.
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
  MapFormat format_;
  std::uint64_t bytes_;
  std::uint64_t files_ = 0;
};

}  // namespace brevlo
