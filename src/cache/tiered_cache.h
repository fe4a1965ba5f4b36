#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cache/extraction_cache.h"

namespace brevlo {

// Two caches, one in front of the other: the server's memory tier before the
// one on disk. A lookup tries the front first; what the back finds is kept in
// the front too, and every store goes to both, so a new server starts from
// the disk and then answers from memory.
class TieredCache final : public ExtractionCache {
 public:
  TieredCache(ExtractionCache& front, ExtractionCache& back) : front_(front), back_(back) {}

  void begin_run() override;
  std::optional<IndexedFile> find(const std::string& path, const FileStatus& walked,
                                  const Gathering& gathering) override;
  // The back's results come whole: they are kept in the front.
  std::optional<IndexedFile> find_handed(const std::string& path, const FileStatus& walked,
                                         const Gathering& gathering, const HandedOn& handed) override;
  std::optional<IndexedFile> find_content(const std::string& path, const ContentHash& content,
                                          const Gathering& gathering) override;
  void store(const std::string& path, const IndexedFile& indexed, const Gathering& gathering) override;
  void end_run(const std::string& resolved_root, const LanguageSelection& read) override;
  void found_in_front(const std::string& path) override;

 private:
  ExtractionCache& front_;
  ExtractionCache& back_;
  // Found in the back, stored in the front when the run's lookups are over,
  // so that making room in the front never evicts what the run is about to
  // find there.
  std::vector<std::pair<std::string, IndexedFile>> from_back_;
  Gathering gathering_{};
};

}  // namespace brevlo
