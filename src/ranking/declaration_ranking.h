#pragma once

#include <cstdint>
#include <vector>

#include "context_map/context_map.h"
#include "ranking/symbol_order.h"

namespace brevlo {

// The default ranking, by the size of the declarations:
// 8 x name bytes + signature bytes + the kind's weight.
std::uint64_t symbol_score(const SymbolEntry& symbol);
// Path bytes + 100 x symbols + the scores of its symbols.
std::uint64_t file_score(const FileEntry& file);

// Files by file_score, highest first, equal scores by path; within a file its
// symbols by symbol_score, highest first, then name bytes, then line. Sorts
// each file's symbol list into that order.
SymbolOrder rank_by_declarations(std::vector<FileEntry>& files);

}  // namespace brevlo
