#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "indexer/worker_pool.h"

namespace brevlo {

// How the fitting orders what it tries to keep. `Declarations` scores files
// and symbols by the size of their declarations; `References` is chosen
// explicitly and never the default.
enum class Ranking : std::uint8_t { Declarations, References };

// The ranking a setting or a tool argument names ("declarations",
// "references"), or nothing for any other text.
std::optional<Ranking> ranking_named(std::string_view name);
std::string_view ranking_name(Ranking ranking);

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

// Settings of one indexing run, read once at the entry and passed down.
struct IndexOptions {
  // Extraction threads; 0 means one per CPU this process may run on, and
  // never more than there are files.
  unsigned threads = 0;
  Ranking ranking = Ranking::Declarations;
  IndexProgress* progress = nullptr;
  // Filled with the pool's counters by a run that used one, for benchmarks.
  PoolCounters* pool_counters = nullptr;
  // Extraction results kept from earlier runs, looked up and refreshed by this
  // one; null reads and parses every file.
  ExtractionCache* cache = nullptr;
};

}  // namespace brevlo
