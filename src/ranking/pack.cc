#include "ranking/pack.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace brevlo {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

}  // namespace

PackChoice::PackChoice(const std::string& root, const std::vector<FileEntry>& files, std::uint64_t cap,
                       MapFormat format)
    : cap_(cap), size_(root, format), group_(files.size()), entry_of_group_(files.size(), kNone) {
  // Files with equal paths share a group, and a group its entry.
  std::unordered_map<std::string_view, std::uint32_t> first_with_path;
  first_with_path.reserve(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    group_[i] = first_with_path.try_emplace(files[i].path, static_cast<std::uint32_t>(i)).first->second;
  }
}

// Each candidate's size is the current size plus the bytes its symbol adds,
// exactly what writing the candidate would measure. Entries are made at
// their final sizes by pack, so a map of every symbol holds no spare
// capacity.
void PackChoice::offer(const std::vector<FileEntry>& files, SymbolRef ref) {
  const SymbolEntry& symbol = files[ref.file].symbols[ref.symbol];
  entry_of_offer_.push_back(kNone);
  // Once the map is nearly full, nearly every candidate is too large even
  // at its texts' unescaped lengths, and is passed over without reading
  // them (a new entry takes more than a symbol of an entry in the map).
  if (size_.with_symbol(size_.symbol_size_at_least(symbol)) > cap_) return;
  const std::uint64_t symbol_bytes = size_.symbol_size(symbol);
  std::uint32_t& entry = entry_of_group_[group_[ref.file]];
  if (entry != kNone) {
    const std::uint64_t candidate = size_.with_symbol(symbol_bytes);
    if (candidate > cap_) return;
    size_.add_symbol(candidate);
  } else {
    const std::uint64_t candidate = size_.with_new_file(files[ref.file].path, symbol_bytes);
    if (candidate > cap_) return;
    size_.add_new_file(candidate);
    entry = static_cast<std::uint32_t>(entry_sizes_.size());
    entry_sizes_.push_back(0);
    entry_file_.push_back(ref.file);
  }
  entry_of_offer_.back() = entry;
  ++entry_sizes_[entry];
}

bool PackChoice::full(const std::vector<FileEntry>& files) {
  if (!smallest_) {
    std::uint64_t smallest = std::numeric_limits<std::uint64_t>::max();
    for (const FileEntry& file : files) {
      for (const SymbolEntry& symbol : file.symbols) smallest = std::min(smallest, size_.symbol_size_at_least(symbol));
    }
    smallest_ = smallest;
  }
  // A symbol joining an entry adds the least; offer passes over every
  // symbol that adds more than the room even so.
  return *smallest_ == std::numeric_limits<std::uint64_t>::max() || size_.with_symbol(*smallest_) > cap_;
}

std::uint64_t PackChoice::pack(ContextMap& map, std::vector<FileEntry>& files, const SymbolOrder& order) {
  map.files.resize(entry_sizes_.size());
  for (std::size_t e = 0; e < entry_sizes_.size(); ++e) {
    map.files[e].path = std::move(files[entry_file_[e]].path);
    map.files[e].symbols.reserve(entry_sizes_[e]);
  }
  const std::size_t offered = std::min(order.size(), entry_of_offer_.size());
  for (std::size_t i = 0; i < offered; ++i) {
    if (entry_of_offer_[i] == kNone) continue;
    map.files[entry_of_offer_[i]].symbols.push_back(std::move(files[order[i].file].symbols[order[i].symbol]));
  }
  return size_.bytes();
}

std::uint64_t pack_symbols(ContextMap& map, std::vector<FileEntry>& files, const SymbolOrder& order,
                           std::uint64_t cap, MapFormat format) {
  PackChoice choice(map.root, files, cap, format);
  for (const SymbolRef ref : order) choice.offer(files, ref);
  return choice.pack(map, files, order);
}

}  // namespace brevlo
