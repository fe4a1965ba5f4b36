#include "ranking/pack.h"

#include <cstddef>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "context_map/map_format.h"

namespace brevlo {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::uint64_t pack_symbols(ContextMap& map, std::vector<FileEntry>& files, const SymbolOrder& order,
                           std::uint64_t cap, MapFormat format) {
  // Files with equal paths share a group, and a group its entry: found before
  // any path is moved out of `files`.
  std::vector<std::uint32_t> group(files.size());
  {
    std::unordered_map<std::string_view, std::uint32_t> first_with_path;
    first_with_path.reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
      group[i] = first_with_path.try_emplace(files[i].path, static_cast<std::uint32_t>(i)).first->second;
    }
  }

  // First the choice: each candidate's size is the current size plus the
  // bytes its symbol adds, exactly what writing the candidate would measure.
  // Entries are then made at their final sizes, so a map of every symbol
  // holds no spare capacity.
  GrowingMapSize size(map.root, format);
  std::vector<std::uint32_t> entry_of_group(files.size(), kNone);
  std::vector<std::uint32_t> entry_of_symbol(order.size(), kNone);
  std::vector<std::size_t> entry_sizes;
  std::vector<std::uint32_t> entry_file;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const SymbolRef ref = order[i];
    const SymbolEntry& symbol = files[ref.file].symbols[ref.symbol];
    // Once the map is nearly full, nearly every candidate is too large even
    // at its texts' unescaped lengths, and is passed over without reading
    // them (a new entry takes more than a symbol of an entry in the map).
    if (size.with_symbol(size.symbol_size_at_least(symbol)) > cap) continue;
    const std::uint64_t symbol_bytes = size.symbol_size(symbol);
    std::uint32_t& entry = entry_of_group[group[ref.file]];
    if (entry != kNone) {
      const std::uint64_t candidate = size.with_symbol(symbol_bytes);
      if (candidate > cap) continue;
      size.add_symbol(candidate);
    } else {
      const std::uint64_t candidate = size.with_new_file(files[ref.file].path, symbol_bytes);
      if (candidate > cap) continue;
      size.add_new_file(candidate);
      entry = static_cast<std::uint32_t>(entry_sizes.size());
      entry_sizes.push_back(0);
      entry_file.push_back(ref.file);
    }
    entry_of_symbol[i] = entry;
    ++entry_sizes[entry];
  }

  map.files.resize(entry_sizes.size());
  for (std::size_t e = 0; e < entry_sizes.size(); ++e) {
    map.files[e].path = std::move(files[entry_file[e]].path);
    map.files[e].symbols.reserve(entry_sizes[e]);
  }
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (entry_of_symbol[i] == kNone) continue;
    map.files[entry_of_symbol[i]].symbols.push_back(std::move(files[order[i].file].symbols[order[i].symbol]));
  }
  return size.bytes();
}

}  // namespace brevlo
