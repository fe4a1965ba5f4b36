#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "cache/extraction_cache.h"
#include "cache/indexed_file.h"
#include "common/file_reading.h"
#include "indexer/parse_budget.h"
#include "languages/extraction.h"
#include "languages/language.h"
#include "languages/symbol_extractor.h"

namespace brevlo {

// What one worker keeps from one file to the next: its extractor (parsers and
// cursors hold per-parse state) and the storage of the last text it read.
// Reusing that storage spares an allocation per file, and with it the
// allocator's sweep over the small blocks the previous parse freed (measured
// on rxjs: -1.5% instructions, -10% first-level data cache misses).
struct IndexingWorker {
  SymbolExtractor extractor;
  ObservedRead read;
  // The run's: files past this are passed over, and large parses wait for
  // room in the budget when there is one.
  std::uint64_t largest_file_bytes = std::numeric_limits<std::uint64_t>::max();
  ParseBudget* parses = nullptr;
};

// Reads the file at `path` whole, checks that it is UTF-8 and extracts its
// symbols with `worker`'s extractor. A file that cannot be opened or read, is
// larger than the worker takes or than can be held, is not a regular file or
// is not valid UTF-8 gives no symbols. The work one
// worker does per file. It also gathers what `gathering` asks for. With a
// `cache`, the read is stamped, and the text's content hash is taken and
// looked up there before it is parsed; the result carries both either way.
IndexedFile index_file(const std::string& path, Language language, IndexingWorker& worker,
                       const Gathering& gathering = {}, ExtractionCache* cache = nullptr);

}  // namespace brevlo
