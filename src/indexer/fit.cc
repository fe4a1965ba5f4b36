#include "indexer/fit.h"

#include <algorithm>
#include <iterator>
#include <cstddef>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "common/utf8.h"
#include "context_map/context_map_json.h"
#include "context_map/json_string.h"

namespace brevlo {
namespace {

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

std::uint64_t add_saturating(std::uint64_t a, std::uint64_t b) { return a > kMax - b ? kMax : a + b; }

std::uint64_t multiply_saturating(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > kMax / b ? kMax : a * b;
}

std::uint64_t kind_weight(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::Class: return 80;
    case SymbolKind::Function: return 55;
    case SymbolKind::Method: return 60;
    case SymbolKind::Interface: return 70;
    case SymbolKind::Type: return 65;
    case SymbolKind::Variable: return 40;
    case SymbolKind::Other: return 20;
  }
  return 20;
}

// Higher score first, then name bytes, then line: the order symbols are tried in.
bool symbol_before(const SymbolEntry& a, const SymbolEntry& b) {
  const std::uint64_t score_a = symbol_score(a);
  const std::uint64_t score_b = symbol_score(b);
  if (score_a != score_b) return score_a > score_b;
  if (a.name != b.name) return a.name < b.name;
  return a.line < b.line;
}

// Positions of `files` from the highest file score down; equal scores by path.
std::vector<std::size_t> file_order(const std::vector<FileEntry>& files) {
  std::vector<std::uint64_t> scores;
  scores.reserve(files.size());
  for (const FileEntry& file : files) scores.push_back(file_score(file));
  std::vector<std::size_t> order(files.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (scores[a] != scores[b]) return scores[a] > scores[b];
    return files[a].path < files[b].path;
  });
  return order;
}

// The first root candidate whose map without files measures at most
// `requested_bytes`: the whole text, then its first n-1 .. 1 characters with
// "...", then the empty text. Each candidate's size comes from the previous
// one by taking off the escaped size of one character, so a long root costs
// one pass rather than one pass per candidate.
std::string choose_root(const std::string& root, std::uint64_t requested_bytes) {
  if (empty_map_size(root) <= requested_bytes) return root;

  static constexpr std::string_view kEllipsis = "...";
  // Start from all characters followed by "..."; each step drops the last one.
  std::uint64_t size = empty_map_size(root) + kEllipsis.size();
  std::size_t end = root.size();
  std::size_t characters_left = 0;
  for (std::size_t i = 0; i < root.size(); i += utf8_sequence_length(static_cast<unsigned char>(root[i]))) {
    ++characters_left;
  }
  while (characters_left >= 2) {
    std::size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(root[start]) & 0xC0) == 0x80) --start;
    // json_string_size counts the two quotes as well.
    size -= json_string_size(std::string_view(root).substr(start, end - start)) - 2;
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

std::uint64_t symbol_score(const SymbolEntry& symbol) {
  std::uint64_t score = multiply_saturating(8, symbol.name.size());
  if (symbol.signature) score = add_saturating(score, symbol.signature->size());
  return add_saturating(score, kind_weight(symbol.kind));
}

std::uint64_t file_score(const FileEntry& file) {
  std::uint64_t score = add_saturating(file.path.size(), multiply_saturating(100, file.symbols.size()));
  for (const SymbolEntry& symbol : file.symbols) score = add_saturating(score, symbol_score(symbol));
  return score;
}

FittedMap fit_to_budget(const std::string& resolved_root, std::vector<FileEntry> files,
                        std::uint64_t scanned_files, std::uint64_t token_budget) {
  FittedMap fitted;
  IndexStats& stats = fitted.stats;
  stats.scanned_files = scanned_files;
  stats.indexed_files = files.size();
  stats.token_budget = token_budget;
  stats.requested_bytes = multiply_saturating(token_budget, BYTES_PER_TOKEN);

  ContextMap& map = fitted.map;
  map.root = choose_root(lossy_utf8(resolved_root), stats.requested_bytes);
  std::uint64_t size = empty_map_size(map.root);
  stats.effective_cap_bytes = std::max(stats.requested_bytes, size);
  const std::uint64_t cap = stats.effective_cap_bytes;

  const std::vector<std::size_t> order = file_order(files);

  // Files with equal paths share the entry of the first one that gets a
  // symbol. Groups are found before any path is moved out of `files`.
  std::vector<std::size_t> group(files.size());
  {
    std::unordered_map<std::string_view, std::size_t> first_with_path;
    first_with_path.reserve(files.size());
    for (std::size_t i : order) group[i] = first_with_path.try_emplace(files[i].path, i).first->second;
  }
  std::vector<std::size_t> entry_of_group(files.size(), kNone);

  // Each candidate's size is the current size plus the bytes its symbol adds,
  // which is exactly what writing the candidate out would measure. Kept
  // symbols are gathered at the front of their own file's list, which then
  // becomes the map's entry, so nothing is copied or allocated per symbol.
  for (std::size_t i : order) {
    FileEntry& file = files[i];
    std::vector<SymbolEntry>& symbols = file.symbols;
    std::stable_sort(symbols.begin(), symbols.end(), symbol_before);
    std::size_t& entry = entry_of_group[group[i]];
    std::size_t kept = 0;
    for (std::size_t s = 0; s < symbols.size(); ++s) {
      std::uint64_t added = symbol_object_size(symbols[s]);
      if (entry != kNone || kept != 0) {
        added = add_saturating(added, 1);  // ',' before the symbol
      } else {
        added = add_saturating(added, empty_file_object_size(file.path));
        if (!map.files.empty()) added = add_saturating(added, 1);  // ',' before the file
      }
      const std::uint64_t candidate = add_saturating(size, added);
      if (candidate > cap) continue;
      size = candidate;
      if (s != kept) symbols[kept] = std::move(symbols[s]);
      ++kept;
    }
    if (kept == 0) continue;
    symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(kept), symbols.end());
    if (entry == kNone) {
      entry = map.files.size();
      map.files.push_back(std::move(file));
    } else {
      std::vector<SymbolEntry>& shared = map.files[entry].symbols;
      shared.insert(shared.end(), std::make_move_iterator(symbols.begin()), std::make_move_iterator(symbols.end()));
    }
  }

  stats.retained_files = map.files.size();
  stats.output_bytes = size;
  return fitted;
}

}  // namespace brevlo
