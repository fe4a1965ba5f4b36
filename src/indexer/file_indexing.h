#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "context_map/context_map.h"
#include "indexer/language.h"
#include "indexer/name_uses.h"
#include "indexer/symbol_extractor.h"

namespace brevlo {

// What indexing one file gives.
struct IndexedFile {
  std::vector<SymbolEntry> symbols;
  std::uint64_t text_bytes = 0;  // of the text read, 0 when nothing was
  FileUses uses;                 // gathered only when asked for
};

// Reads the file at `path` whole, checks that it is UTF-8 and extracts its
// symbols with `extractor`. A file that cannot be opened or read, is not a
// regular file or is not valid UTF-8 gives no symbols. The work one worker
// does per file, with the extractor that worker owns. With `with_uses` it
// also gathers the names the text uses, for the ranking by references.
IndexedFile index_file(const std::string& path, Language language, SymbolExtractor& extractor,
                       bool with_uses = false);

}  // namespace brevlo
