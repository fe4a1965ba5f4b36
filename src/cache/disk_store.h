#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "cache/content_hash.h"
#include "common/error.h"
#include "discovery/file_status.h"

struct sqlite3;
struct sqlite3_stmt;

namespace brevlo {

// Makes `folder` and its missing parents, and checks that it is a folder this
// process may write in and that belongs to the user alone (owned by the user,
// writable by nobody else): what a cache needs of its place. A folder that is
// not the user's own is refused with an error of kind Refused.
Status make_cache_folder(const std::string& folder);

// A row of the path index: the content a file had when it was read in the
// state `status`, the read having begun at `read_started_ns`.
struct StoredFile {
  FileStatus status;
  std::int64_t read_started_ns = 0;
  ContentHash content;

  bool operator==(const StoredFile&) const = default;
};

// What one run leaves in the store, written in one transaction.
struct StoreWrites {
  std::string root;  // the run's resolved root, remembered for eviction
  struct Entry {
    std::string key;
    std::string value;
  };
  std::vector<Entry> entries;        // put, replacing an entry of the same key
  std::vector<std::string> touched;  // keys of entries found, marked as used now
  struct File {
    std::string path;
    StoredFile stored;
  };
  std::vector<File> files;        // put, replacing the row of the same path
  std::vector<std::string> gone;  // paths whose rows are dropped
  // Keys of the entries the run found or stored: eviction keeps them, so
  // that a cap smaller than one run's entries costs that run's entries
  // nothing, only those of other runs.
  std::unordered_set<std::string> in_use;

  bool empty() const { return entries.empty() && touched.empty() && files.empty() && gone.empty(); }
};

// The SQLite database a persistent cache keeps: entries by key (bytes the
// caller makes of content and producer), the path index, and the roots runs
// were made over. Every failure of the database (locked, read-only, full,
// corrupted) makes a lookup a miss and a write a no-op; a database found
// corrupted is removed when the store closes, so the next process starts a
// new one, and one found damaged on opening (unreadable, or a schema that is
// not exactly this program's) is made again at once. The database and its
// logs must be the user's own (Refused otherwise), and nothing its schema
// holds is ever run. Several processes may use one database at once: readers
// see the last committed write and wait for nobody; a writer waits a moment
// for another, then skips its write.
//
// Thread-safe: lookups come from the indexing workers.
class DiskStore {
 public:
  // Opens, or creates, the database in `folder`, made by make_cache_folder. Entries are
  // evicted, least recently used first and those of roots that no longer
  // exist before all others, when the database grows past `capacity_bytes`.
  static Result<std::unique_ptr<DiskStore>> open(const std::string& folder, std::uint64_t capacity_bytes);
  ~DiskStore();
  DiskStore(const DiskStore&) = delete;
  DiskStore& operator=(const DiskStore&) = delete;

  // The file name of the database within its folder; the format version is
  // part of it, so that builds of other formats keep databases of their own.
  static const char* const kFileName;

  // Lookups between begin_reads and end_reads see one state of the database.
  // A store told of suspected damage meanwhile checks the whole database
  // when the reads end, and stops if the check fails.
  void begin_reads();
  void end_reads();
  // Told that a lookup gave something this program did not write for it
  // (another key's entry, bytes that do not decode); safe from any thread.
  void suspect_damage();

  std::optional<StoredFile> file(std::string_view path);
  struct FoundEntry {
    std::string value;
    std::int64_t used_s = 0;  // when it was last stored or marked used
  };
  std::optional<FoundEntry> entry(std::string_view key);
  // When a run over `root` was last written, if one was.
  std::optional<std::int64_t> root_used(std::string_view root);
  // Paths of the index at or below `root`.
  std::vector<std::string> paths_below(const std::string& root);

  // Writes `writes` in one transaction, then evicts if the database has grown
  // past its capacity. Returns whether the writes were committed.
  bool write(const StoreWrites& writes, std::int64_t now_s);

  // Bytes the database's pages in use take.
  std::uint64_t used_bytes();
  // Whether a failure has stopped the store: from then on it finds nothing
  // and writes nothing.
  bool stopped() const { return stopped_; }

 private:
  struct Close {
    void operator()(sqlite3* database) const;
  };
  using Database = std::unique_ptr<sqlite3, Close>;
  struct Statements;
  DiskStore(Database database, std::string path, std::uint64_t capacity_bytes);
  static Result<Database> open_database(const std::string& path, bool& damaged);

  bool fail(int status);
  void check_integrity();
  void evict(const std::unordered_set<std::string>& in_use);

  std::mutex mutex_;
  Database database_;
  std::unique_ptr<Statements> statements_;  // finalized before the database closes
  std::string path_;
  std::uint64_t capacity_;
  bool reading_ = false;
  bool stopped_ = false;
  bool corrupt_ = false;
  bool suspect_ = false;
};

}  // namespace brevlo
