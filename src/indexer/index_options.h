#pragma once

#include <cstdint>

namespace brevlo {

// Told how an indexing run advances, for progress displays. Calls never
// overlap, but may come from any thread of the run; they must be cheap and
// keep their own pace.
class IndexProgress {
 public:
  virtual ~IndexProgress() = default;
  // The walk is done and `files` recognised files are to be indexed.
  virtual void collected(std::uint64_t files) = 0;
  // `files` of them, holding `bytes` of text, are indexed; both only grow.
  virtual void indexed(std::uint64_t files, std::uint64_t bytes) = 0;
};

class ExtractionCache;

// How one indexing run works, read once at the entry and passed down. None of
// it changes what the run gives.
struct IndexOptions {
  // Extraction threads; 0 means one per CPU this process may run on, and
  // never more than there are files.
  unsigned threads = 0;
  IndexProgress* progress = nullptr;
  // Extraction results kept from earlier runs, looked up and refreshed by this
  // one; null reads and parses every file.
  ExtractionCache* cache = nullptr;
};

}  // namespace brevlo
