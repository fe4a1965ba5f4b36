#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <optional>
#include <string>

#include "cache/extraction_cache.h"

namespace brevlo {

// The extraction results of files kept in memory between the server's
// requests, keyed by absolute path, so that runs over overlapping roots share
// them. An entry is used only while the status the walk takes of its file
// equals the status its text was read in, and only by the build that made it;
// it holds the symbols, never the text.
//
// Memory is bounded by `capacity_bytes` of the entries' own allocations (see
// `entry_bytes`). Eviction goes by request: each run is one request, and the
// entries of the least recently requested runs go first, so the roots asked
// for most recently stay warm. A run's own entries are never evicted for one
// another; what does not fit is not kept.
class MemoryCache final : public ExtractionCache {
 public:
  explicit MemoryCache(std::uint64_t capacity_bytes);

  void begin_run() override;

  // An entry whose file has changed is dropped. An entry made without what
  // `gathering` asks for is not used; one made with more is given without it.
  std::optional<IndexedFile> find(const std::string& path, const FileStatus& walked,
                                  const Gathering& gathering) override;
  // Only what is handed on is copied: a warm map spends much of its time
  // copying what it finds here.
  std::optional<IndexedFile> find_handed(const std::string& path, const FileStatus& walked,
                                         const Gathering& gathering, const HandedOn& handed) override;

  // Keeps `indexed` for `path` if its read stamp is racily clean and it fits;
  // replaces an entry for the same path.
  void store(const std::string& path, const IndexedFile& indexed, const Gathering& gathering) override;

  // Drops the entries at or below `resolved_root` that this run neither found
  // nor stored: files that its walk no longer yields (deleted, ignored, no
  // longer regular) or whose status it could not take; but not those of a
  // language `read` leaves out, which this run had no reason to look up.
  void end_run(const std::string& resolved_root, const LanguageSelection& read) override;

  std::uint64_t bytes() const { return bytes_; }
  std::size_t size() const { return entries_.size(); }
  bool contains(const std::string& path) const { return entries_.contains(path); }
  // Whether any entry is for a file at or below `resolved_root`.
  bool holds_below(const std::string& resolved_root) const;

 private:
  struct Entry;
  using Entries = std::map<std::string, Entry>;
  struct Entry {
    IndexedFile indexed;
    Gathering gathering;
    std::uint64_t producer = 0;  // extractor_identity() of the build that made it
    std::uint64_t bytes = 0;
    std::uint64_t run = 0;  // the last run that found or stored it
    std::list<Entries::iterator>::iterator recency;
  };

  static std::uint64_t entry_bytes(const std::string& path, const IndexedFile& indexed);
  void touch(Entries::iterator entry);
  void erase(Entries::iterator entry);

  std::uint64_t capacity_;
  std::uint64_t producer_;
  std::uint64_t bytes_ = 0;
  std::uint64_t run_ = 0;
  Entries entries_;
  std::list<Entries::iterator> recency_;  // most recently requested first
};

}  // namespace brevlo
