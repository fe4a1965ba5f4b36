#include "ranking/fit.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string_view>
#include <utility>

#include "common/saturating.h"
#include "common/utf8.h"
#include "context_map/map_format.h"
#include "ranking/declaration_ranking.h"
#include "ranking/pack.h"

namespace brevlo {
namespace {

// The first root candidate whose map without files measures at most
// `requested_bytes`: the whole text, then its first n-1 .. 1 characters with
// "...", then the empty text. Each candidate's size comes from the previous
// one by taking off the escaped size of one character, so a long root costs
// one pass rather than one pass per candidate.
std::string choose_root(const std::string& root, std::uint64_t requested_bytes, MapFormat format) {
  if (empty_map_text_size(format, root) <= requested_bytes) return root;

  static constexpr std::string_view kEllipsis = "...";
  // Start from all characters followed by "..."; each step drops the last one.
  std::uint64_t size = empty_map_text_size(format, root) + kEllipsis.size();
  std::size_t end = root.size();
  std::size_t characters_left = 0;
  for (std::size_t i = 0; i < root.size(); i += utf8_sequence_length(static_cast<unsigned char>(root[i]))) {
    ++characters_left;
  }
  while (characters_left >= 2) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(root[start]) & 0xC0) == 0x80) --start;
    size -= root_character_size(format, std::string_view(root).substr(start, end - start));
    end = start;
    --characters_left;
    if (size <= requested_bytes) {
      std::string candidate;
      candidate.reserve(end + kEllipsis.size());
      candidate.append(root, 0, end);
      candidate.append(kEllipsis);
      return candidate;
    }
  }
  return std::string();
}

}  // namespace

MapRoom map_room(const std::string& resolved_root, std::uint64_t token_budget, MapFormat format) {
  MapRoom room;
  room.requested_bytes = multiply_saturating(token_budget, BYTES_PER_TOKEN);
  room.root = choose_root(lossy_utf8(resolved_root), room.requested_bytes, format);
  room.cap = std::max(room.requested_bytes, empty_map_text_size(format, room.root));
  return room;
}

FittedMap fit_chosen(MapRoom room, std::vector<FileEntry> files, const SymbolOrder& order, PackChoice& choice,
                     std::uint64_t scanned_files, std::uint64_t token_budget) {
  FittedMap fitted;
  IndexStats& stats = fitted.stats;
  stats.scanned_files = scanned_files;
  stats.indexed_files = files.size();
  stats.token_budget = token_budget;
  stats.requested_bytes = room.requested_bytes;
  stats.effective_cap_bytes = room.cap;

  ContextMap& map = fitted.map;
  map.root = std::move(room.root);
  stats.output_bytes = choice.pack(map, files, order);
  stats.retained_files = map.files.size();
  return fitted;
}

FittedMap fit_in_order(const std::string& resolved_root, std::vector<FileEntry> files, const SymbolOrder& order,
                       std::uint64_t scanned_files, std::uint64_t token_budget, MapFormat format) {
  MapRoom room = map_room(resolved_root, token_budget, format);
  PackChoice choice(room.root, files, room.cap, format);
  for (const SymbolRef ref : order) choice.offer(files, ref);
  return fit_chosen(std::move(room), std::move(files), order, choice, scanned_files, token_budget);
}

FittedMap fit_to_budget(const std::string& resolved_root, std::vector<FileEntry> files,
                        std::uint64_t scanned_files, std::uint64_t token_budget, MapFormat format) {
  const SymbolOrder order = rank_by_declarations(files);
  return fit_in_order(resolved_root, std::move(files), order, scanned_files, token_budget, format);
}

}  // namespace brevlo
