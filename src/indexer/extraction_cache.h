#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>

#include "discovery/file_status.h"
#include "indexer/file_indexing.h"
#include "indexer/index_options.h"

namespace brevlo {

// How far apart two file times must be for their order to be certain: file
// systems store times as coarse as 2 s (FAT) and take them from a clock that
// lags the wall clock by up to a tick.
inline constexpr std::int64_t kTimestampGranularityNs = 2'000'000'000;

// Whether a text read in the state `read` may stand for the file as long as
// its status stays `read.status`: the status held through the read (the
// caller only has a stamp then), and the file's modification and
// status-change times lie before the read began by more than the timestamp
// granularity. A change made during or after the read gets a status-change
// time no earlier than that (the time of any write, and the status-change
// time on every change including one that sets the modification time back,
// come from the clock), so it cannot leave the status as it was.
bool is_racily_clean(const ReadStamp& read);

// The extraction results of files, kept between indexing runs of the server
// and keyed by absolute path, so that runs over overlapping roots share them.
// An entry is used only while the status the walk takes of its file equals
// the status its text was read in; it holds the symbols, never the text.
//
// Memory is bounded by `capacity_bytes` of the entries' own allocations (see
// `entry_bytes`). Eviction goes by request: each run is one request, and the
// entries of the least recently requested runs go first, so the roots asked
// for most recently stay warm. A run's own entries are never evicted for one
// another; what does not fit is not kept.
//
// Single-threaded: the indexing run looks up and stores from its
// coordinating thread.
class ExtractionCache {
 public:
  explicit ExtractionCache(std::uint64_t capacity_bytes);

  // Starts the run of one request: entries found or stored from now on count
  // as requested by it.
  void begin_run();

  // The result for `path` made under a ranking that serves `ranking`, if the
  // file's status from this run's walk is the one its text was read in, as
  // reading the file for `ranking` gives it (uses only for References). An
  // entry whose file has changed is dropped.
  std::optional<IndexedFile> find(const std::string& path, const FileStatus& walked, Ranking ranking);

  // Keeps `indexed` for `path` if its read stamp is racily clean and it fits;
  // replaces an entry for the same path.
  void store(const std::string& path, const IndexedFile& indexed, Ranking ranking);

  // Drops the entries at or below `resolved_root` that this run neither found
  // nor stored: files that its walk no longer yields (deleted, ignored, no
  // longer regular) or whose status it could not take.
  void end_run(const std::string& resolved_root);

  std::uint64_t bytes() const { return bytes_; }
  std::size_t size() const { return entries_.size(); }
  bool contains(const std::string& path) const { return entries_.contains(path); }

 private:
  struct Entry;
  using Entries = std::map<std::string, Entry>;
  struct Entry {
    IndexedFile indexed;
    // References data is only computed under that ranking, so an entry made
    // without it serves only Declarations runs.
    Ranking ranking = Ranking::Declarations;
    std::uint64_t bytes = 0;
    std::uint64_t run = 0;  // the last run that found or stored it
    std::list<Entries::iterator>::iterator recency;
  };

  static std::uint64_t entry_bytes(const std::string& path, const IndexedFile& indexed);
  void touch(Entries::iterator entry);
  void erase(Entries::iterator entry);

  std::uint64_t capacity_;
  std::uint64_t bytes_ = 0;
  std::uint64_t run_ = 0;
  Entries entries_;
  std::list<Entries::iterator> recency_;  // most recently requested first
};

}  // namespace brevlo
