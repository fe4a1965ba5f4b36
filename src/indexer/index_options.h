#pragma once

#include <cstdint>
#include <limits>

#include "common/cancellation.h"
#include "discovery/global_excludes.h"
#include "discovery/walker.h"
#include "languages/extraction.h"

namespace brevlo {

// Told how an indexing run advances, for progress displays: first the walk
// (`walked`, as WalkProgress), then the indexing. Calls never overlap, but
// may come from any thread of the run; they must be cheap and keep their own
// pace.
class IndexProgress : public WalkProgress {
 public:
  // The walk is done and `files` recognised files are to be indexed.
  virtual void collected(std::uint64_t files) = 0;
  // `files` of them, holding `bytes` of text, are indexed; both only grow.
  virtual void indexed(std::uint64_t files, std::uint64_t bytes) = 0;
};

class ExtractionCache;
class TreeWatch;
class HistoryCache;
class KeptTreeRanks;

// How one indexing run works, read once at the entry and passed down. None of
// it but `user`, the largest file and `handed` change what a run gives, only
// whether it ends: a cancelled run gives nothing.
struct IndexOptions {
  // Where the walk looks for git's global excludes file.
  GitUserEnvironment user{};
  // Extraction threads; 0 means one per CPU this process may run on, and
  // never more than there are files.
  unsigned threads = 0;
  IndexProgress* progress = nullptr;
  // Extraction results kept from earlier runs, looked up and refreshed by this
  // one; null reads and parses every file.
  ExtractionCache* cache = nullptr;
  // Repository histories kept from earlier runs, for a ranking that asks for
  // history; null reads the history again each time.
  HistoryCache* history = nullptr;
  // Once raised, the walk stops at the next directory and the indexing inside
  // the files being parsed, and the run fails; the cache keeps the files read
  // whole before.
  const CancellationFlag* cancellation = nullptr;
  // The files of the run's root kept from earlier runs and brought up to
  // date from the kernel's change events, in place of a walk; null walks.
  TreeWatch* tree = nullptr;
  // With `tree`: the references ranking's ranks of that tree, used again by
  // a run on the same state of it and replaced by one on another; null ranks
  // the tree on every run.
  KeptTreeRanks* ranks = nullptr;
  // Files holding more bytes are passed over as unreadable, as are files
  // past what the machine can hold (largest_held_text) whatever this says.
  std::uint64_t largest_file_bytes = std::numeric_limits<std::uint64_t>::max();
  // What the run hands on of each file: without extents, IndexedTree's are
  // empty (only the navigation tools read them); signatures found in a cache
  // may be cut to the bytes given.
  HandedOn handed{};
};

}  // namespace brevlo
