/*
 * Orders symbols so that those with the largest declarations come first, file by file. Each file
 * is scored once, an index list is sorted by those scores, and each file's symbols are then sorted
 * in place and referred to by position. The returned order therefore holds only while `files` and
 * its symbol lists stay as they were left.
 */
#include "ranking/declaration_ranking.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "common/saturating.h"

namespace brevlo {
namespace {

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
  // Reached only by a value outside the enumerators, which weighs as Other.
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

}  // namespace

// A function `parse` with a 20-byte signature scores 8 x 5 + 20 + 55 = 115.
std::uint64_t symbol_score(const SymbolEntry& symbol) {
  std::uint64_t score = multiply_saturating(8, symbol.name.size());
  if (symbol.signature) score = add_saturating(score, symbol.signature->size());
  return add_saturating(score, kind_weight(symbol.kind));
}

// With a 10-byte path and only that symbol, a file scores 10 + 100 + 115 = 225.
std::uint64_t file_score(const FileEntry& file) {
  std::uint64_t score = add_saturating(file.path.size(), multiply_saturating(100, file.symbols.size()));
  for (const SymbolEntry& symbol : file.symbols) score = add_saturating(score, symbol_score(symbol));
  return score;
}

SymbolOrder rank_by_declarations(std::vector<FileEntry>& files) {
  std::vector<std::uint64_t> scores;
  scores.reserve(files.size());
  for (const FileEntry& file : files) scores.push_back(file_score(file));
  std::vector<std::uint32_t> file_order(files.size());
  // Indexes are sorted instead of the files, so each stays valid in a SymbolRef.
  for (std::size_t i = 0; i < file_order.size(); ++i) file_order[i] = static_cast<std::uint32_t>(i);
  std::stable_sort(file_order.begin(), file_order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (scores[a] != scores[b]) return scores[a] > scores[b];
    return files[a].path < files[b].path;
  });

  std::size_t symbols = 0;
  for (const FileEntry& file : files) symbols += file.symbols.size();
  SymbolOrder order;
  order.reserve(symbols);
  for (std::uint32_t f : file_order) {
    std::vector<SymbolEntry>& list = files[f].symbols;
    // Must come before the refs are made, since `s` is the position after sorting.
    std::stable_sort(list.begin(), list.end(), symbol_before);
    for (std::size_t s = 0; s < list.size(); ++s) order.push_back(SymbolRef{f, static_cast<std::uint32_t>(s)});
  }
  return order;
}

}  // namespace brevlo
