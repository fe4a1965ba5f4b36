/*
 * Chains two caches, asking the front before the back. What only the back finds is returned at
 * once and also queued in from_back_, which end_run empties into the front before ending the run
 * in both tiers. begin_run clears the queue, so nothing from a run that was never ended is carried
 * over.
 */
#include "cache/tiered_cache.h"

namespace brevlo {

void TieredCache::begin_run() {
  from_back_.clear();
  front_.begin_run();
  back_.begin_run();
}

std::optional<IndexedFile> TieredCache::find(const std::string& path, const FileStatus& walked,
                                             const Gathering& gathering) {
  return find_handed(path, walked, gathering, HandedOn{});
}

std::optional<IndexedFile> TieredCache::find_handed(const std::string& path, const FileStatus& walked,
                                                    const Gathering& gathering, const HandedOn& handed) {
  std::optional<IndexedFile> found = front_.find_handed(path, walked, gathering, handed);
  if (found) {
    back_.found_in_front(path);
    return found;
  }
  found = back_.find(path, walked, gathering);
  if (found) {
    from_back_.emplace_back(path, *found);
    // One value stands for the whole queue, so the lookups of a run must all use the same
    // gathering.
    gathering_ = gathering;
  }
  return found;
}

std::optional<IndexedFile> TieredCache::find_content(const std::string& path, const ContentHash& content,
                                                     const Gathering& gathering) {
  return back_.find_content(path, content, gathering);
}

void TieredCache::store(const std::string& path, const IndexedFile& indexed, const Gathering& gathering) {
  front_.store(path, indexed, gathering);
  back_.store(path, indexed, gathering);
}

void TieredCache::end_run(const std::string& resolved_root, const LanguageSelection& read) {
  // Done while the front's run is still open, so that its end_run sees these entries as stored by
  // this run.
  for (const auto& [path, indexed] : from_back_) front_.store(path, indexed, gathering_);
  from_back_.clear();
  front_.end_run(resolved_root, read);
  back_.end_run(resolved_root, read);
}

void TieredCache::found_in_front(const std::string& path) {
  front_.found_in_front(path);
  back_.found_in_front(path);
}

}  // namespace brevlo
