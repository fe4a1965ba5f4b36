#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "context_map/context_map.h"
#include "discovery/file_status.h"
#include "indexer/language.h"
#include "indexer/name_uses.h"
#include "indexer/symbol_extractor.h"

namespace brevlo {

// The state in which a file's text was read: its status from the opened
// descriptor and the wall-clock time just before it was opened.
struct ReadStamp {
  FileStatus status;
  std::int64_t started_ns = 0;

  bool operator==(const ReadStamp&) const = default;
};

// What indexing one file gives.
struct IndexedFile {
  std::vector<SymbolEntry> symbols;
  std::uint64_t text_bytes = 0;  // of the text read, 0 when nothing was
  FileUses uses;                 // gathered only when asked for
  // Set when the file was read as a regular file and its status did not
  // change between opening it and the end of the read; only then may the
  // symbols stand for the file as long as that status holds.
  std::optional<ReadStamp> read;
};

// Reads the file at `path` whole, checks that it is UTF-8 and extracts its
// symbols with `extractor`. A file that cannot be opened or read, is not a
// regular file or is not valid UTF-8 gives no symbols. The work one worker
// does per file, with the extractor that worker owns. With `with_uses` it
// also gathers the names the text uses, for the ranking by references.
IndexedFile index_file(const std::string& path, Language language, SymbolExtractor& extractor,
                       bool with_uses = false);

}  // namespace brevlo
