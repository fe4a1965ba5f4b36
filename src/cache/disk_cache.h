#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "cache/content_hash.h"
#include "cache/disk_store.h"
#include "cache/extraction_cache.h"

namespace brevlo {

// The extraction cache that outlives the process: results kept in a database
// on disk (DiskStore), shared by every run of every brevlo process that names
// the same folder.
//
// Entries are keyed by the text's content hash together with what extracted
// it (the entry format, the extractor's identity and the file's language), so
// a renamed, copied or checked-out-again file, another clone or worktree of a
// tree, or a branch switched back all find them. A
// second index, by path, names the content a file had in the status its text
// was read in; it keeps only racily clean reads, the rule of the memory tier,
// so that a run whose walk sees the same status skips the read entirely.
// Otherwise the worker that reads the file looks its content up
// (`find_content`) before parsing.
//
// Lookups come before the run's writes, which are made in one transaction at
// its end; a run that finds everything writes nothing (marks of use are
// refreshed at most once an hour).
class DiskCache final : public ExtractionCache {
 public:
  explicit DiskCache(std::unique_ptr<DiskStore> store);

  // The cache in `folder`, evicting past `capacity_bytes`. The error says why
  // the folder cannot be made or written in, or (of kind Refused) why it or
  // its database is not the user's own; a database that cannot be used there
  // otherwise (locked, unreadable) gives null instead, for the run to go on
  // without a cache and without a word.
  static Result<std::unique_ptr<DiskCache>> open(const std::string& folder, std::uint64_t capacity_bytes);

  void begin_run() override;
  std::optional<IndexedFile> find(const std::string& path, const FileStatus& walked,
                                  const Gathering& gathering) override;
  std::optional<IndexedFile> find_content(const std::string& path, const ContentHash& content,
                                          const Gathering& gathering) override;
  void store(const std::string& path, const IndexedFile& indexed, const Gathering& gathering) override;
  void end_run(const std::string& resolved_root, const LanguageSelection& read) override;
  void found_in_front(const std::string& path) override;

  // The key of the entry for `content` extracted as files like `path` are;
  // nothing for a path of no language.
  static std::optional<std::string> entry_key(const std::string& path, const ContentHash& content);

 private:
  std::optional<IndexedFile> find_entry(const std::string& key, const Gathering& gathering);

  std::unique_ptr<DiskStore> store_;
  std::int64_t now_s_ = 0;
  std::mutex mutex_;  // guards what workers record: found_ and writes_.touched
  std::unordered_set<std::string> found_;  // keys found this run
  std::unordered_set<std::string> seen_;   // paths looked up or stored this run
  StoreWrites writes_;
};

}  // namespace brevlo
