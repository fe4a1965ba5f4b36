/*
 * Chooses between the JSON and outline functions, so callers can write or measure a map without
 * handling each form themselves. For a growing map, a symbol's size goes into with_symbol or
 * with_new_file, which return the new total and change nothing; add_symbol or add_new_file then
 * stores it.
 */
#include "context_map/map_format.h"

#include "common/saturating.h"
#include "context_map/context_map_json.h"
#include "context_map/context_map_outline.h"
#include "json/json_string.h"

namespace brevlo {
namespace {

// These must stay the names that map_format_named accepts.
constexpr std::string_view kFormatNames[] = {"json", "outline"};

// JSON puts a comma between two symbols of a file and between two files;
// the outline's lines follow each other with nothing between.
std::uint64_t separator_size(MapFormat format) { return format == MapFormat::Json ? 1 : 0; }

}  // namespace

std::span<const std::string_view> map_format_names() { return kFormatNames; }

std::optional<MapFormat> map_format_named(std::string_view name) {
  if (name == "json") return MapFormat::Json;
  if (name == "outline") return MapFormat::Outline;
  return std::nullopt;
}

Result<std::string> write_map_text(const ContextMap& map, MapFormat format) {
  if (format == MapFormat::Outline) return write_outline(map);
  return serialize_context_map(map);
}

std::uint64_t empty_map_text_size(MapFormat format, const std::string& root) {
  return format == MapFormat::Json ? empty_map_size(root) : outline_root_size(root);
}

std::uint64_t root_character_size(MapFormat format, std::string_view character) {
  // json_string_size counts the two quotes as well.
  return format == MapFormat::Json ? json_string_size(character) - 2 : outline_text_size(character);
}

std::uint64_t GrowingMapSize::symbol_size(const SymbolEntry& symbol) const {
  return format_ == MapFormat::Json ? symbol_object_size(symbol) : outline_symbol_size(symbol);
}

std::uint64_t GrowingMapSize::symbol_size_at_least(const SymbolEntry& symbol) const {
  return format_ == MapFormat::Json ? symbol_object_size_at_least(symbol) : outline_symbol_size_at_least(symbol);
}

// With 100 bytes so far, a symbol of 60 gives 161 in JSON, comma included, and 160 in the outline.
std::uint64_t GrowingMapSize::with_symbol(std::uint64_t symbol_bytes) const {
  return add_saturating(add_saturating(bytes_, symbol_bytes), separator_size(format_));
}

std::uint64_t GrowingMapSize::with_new_file(const std::string& path, std::uint64_t symbol_bytes) const {
  const std::uint64_t file_bytes =
      format_ == MapFormat::Json ? empty_file_object_size(path) : outline_file_size(path);
  std::uint64_t size = add_saturating(add_saturating(bytes_, symbol_bytes), file_bytes);
  // The first file takes no separator. This relies on new entries being stored through
  // add_new_file, since add_symbol leaves `files_` unchanged.
  return files_ == 0 ? size : add_saturating(size, separator_size(format_));
}

}  // namespace brevlo
