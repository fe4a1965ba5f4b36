#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "cache/content_hash.h"
#include "context_map/context_map.h"
#include "discovery/file_status.h"
#include "languages/name_uses.h"
#include "languages/symbol_extent.h"

namespace brevlo {

// The state in which a file's text was read: its status from the opened
// descriptor and the wall-clock time just before it was opened.
struct ReadStamp {
  FileStatus status;
  std::int64_t started_ns = 0;

  bool operator==(const ReadStamp&) const = default;
};

// What indexing one file gives: what the run hands to ranking and what the
// cache keeps.
struct IndexedFile {
  std::vector<SymbolEntry> symbols;
  std::vector<SymbolExtent> extents;  // extents[i] of symbols[i]
  std::uint64_t text_bytes = 0;  // of the text read, 0 when nothing was
  FileUses uses;                 // gathered only when asked for
  // Set when the file was read as a regular file and its status did not
  // change between opening it and the end of the read; only then may the
  // symbols stand for the file as long as that status holds. Taken only for
  // a cache: without one nobody asks.
  std::optional<ReadStamp> read;
  // The hash of the text read, when a cache asked for it.
  std::optional<ContentHash> content;
};

}  // namespace brevlo
