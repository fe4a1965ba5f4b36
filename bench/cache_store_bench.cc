// Compares the two embedded stores a persistent extraction cache could sit on,
// LMDB and SQLite, with the entries of a real tree: every recognised file is
// read, hashed (XXH3-128) and indexed with uses, and its result serialised to
// a blob of the size the cache stores. Then, per store, in a fresh folder:
//
//   write    all entries in one transaction (a cold run's store)
//   open     a new handle, as a new process does
//   hit      look up every entry by content key and copy its value out
//   miss     look up as many keys that are absent (every file changed)
//   paths    write the path index (path -> status + hash), then look up all
//   procs    N processes at once, each looking up every entry and writing
//            its share of new entries in one transaction, as N agents
//            mapping the same tree
//
// and the size of the store's files. Times are the median of --rounds.
//
// Usage: cache_store_bench [--rounds N] [--procs N] ROOT
#include <fcntl.h>
#include <lmdb.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xxhash.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/file_reading.h"
#include "discovery/collect_files.h"
#include "discovery/root.h"
#include "indexer/file_indexing.h"
#include "indexer/index_files.h"
#include "languages/language.h"
#include "languages/symbol_extractor.h"

namespace {

using Clock = std::chrono::steady_clock;

// Strings serve here as plain byte buffers. The key is 32 bytes long, and measure counts on that
// when it overwrites byte 31.
struct Entry {
  std::string key;    // 16 bytes of content hash + 16 of producer
  std::string value;  // serialised result
  std::string path;
  std::string status;  // device, inode, size, times, read start, hash
};

// Writes seven bits per byte, lowest first, with the high bit set on all bytes but the last. 300
// becomes 0xAC 0x02; 0 still takes one byte, and a full 64-bit value takes ten.
void put_varint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    // The cast keeps the low eight bits only, so the bits above them wait for the shift.
    out.push_back(static_cast<char>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Close to what the cache's codec writes: counts, lengths and bytes, varints.
std::string serialise(const brevlo::IndexedFile& file) {
  std::string out;
  out.push_back(1);
  put_varint(out, file.text_bytes);
  put_varint(out, file.symbols.size());
  for (const brevlo::SymbolEntry& symbol : file.symbols) {
    put_varint(out, symbol.name.size());
    out += symbol.name;
    out.push_back(static_cast<char>(symbol.kind));
    put_varint(out, symbol.line);
    // The length is stored plus one so that 0 can mean no signature; an empty signature is written
    // as 1.
    put_varint(out, symbol.signature ? symbol.signature->size() + 1 : 0);
    if (symbol.signature) out += *symbol.signature;
  }
  put_varint(out, file.uses.names.size());
  std::uint64_t previous = 0;
  for (std::uint64_t name : file.uses.names) {
    // Stores the gap to the previous name: 1000 then 1003 is written as 1000 and 3, in two bytes
    // and one. Ascending names keep the gaps short; a smaller name after a larger one would wrap
    // to a huge unsigned gap.
    put_varint(out, name - previous);
    previous = name;
  }
  return out;
}

// Builds the data set that both stores are measured with. Files without a language or whose read
// fails are left out, and one worker is reused for the whole walk.
std::vector<Entry> entries_of(const std::string& root) {
  std::vector<Entry> entries;
  brevlo::IndexingWorker worker;
  for (const brevlo::WalkedFile& walked : brevlo::collect_files(root, brevlo::GitUserEnvironment::from_process(), brevlo::is_recognised_file)) {
    auto language = brevlo::language_for_path(walked.path);
    if (!language) continue;
    auto text = brevlo::read_regular_file(AT_FDCWD, walked.path.c_str());
    if (!text) continue;
    const XXH128_hash_t hash = XXH3_128bits(text->data(), text->size());
    Entry entry;
    // Takes the hash's bytes as they lie in memory, which is enough because keys are compared only
    // within one run. Files with equal content get equal keys, so a store can hold fewer rows than
    // there are entries.
    entry.key.append(reinterpret_cast<const char*>(&hash), sizeof hash);
    entry.key.append(16, '\x5a');
    entry.value = serialise(brevlo::index_file(walked.path, *language, worker, brevlo::Gathering{.uses = true}));
    entry.path = walked.path;
    // Filler stands in for the file's metadata: 48 bytes plus the 16 of the hash give a 64-byte
    // status.
    entry.status.assign(48, '\x01');
    entry.status.append(reinterpret_cast<const char*>(&hash), sizeof hash);
    entries.push_back(std::move(entry));
  }
  return entries;
}

// A key no entry has: the content hash with its first byte flipped.
std::string absent_key(const Entry& entry) {
  std::string key = entry.key;
  // Inverting all eight bits (0x12 becomes 0xED) guarantees a difference from the entry's own key.
  // Should it match another entry's key, measure would report it as found.
  key[0] = static_cast<char>(~key[0]);
  return key;
}

// The operations the cache needs, over one store.
class Store {
 public:
  // measure deletes stores through this base type. Destruction does not close the database, so
  // close() has to be called first.
  virtual ~Store() = default;
  virtual void open(const std::string& dir) = 0;
  virtual void close() = 0;
  // Writes entries first, first + step, first + 2 * step and so on in one transaction. (0, 1)
  // covers them all; (1, 4) over ten entries writes 1, 5 and 9. The step must be above 0 or the
  // loop would not end.
  virtual void write(const std::vector<Entry>& entries, std::size_t first, std::size_t step) = 0;
  // Values found, their bytes added to `bytes`.
  virtual std::size_t read(const std::vector<std::string>& keys, std::size_t& bytes) = 0;
  virtual void write_paths(const std::vector<Entry>& entries) = 0;
  // Counts the paths whose stored status has the expected length; the bytes themselves are not
  // compared.
  virtual std::size_t read_paths(const std::vector<Entry>& entries) = 0;
};

// Ends the process on any status but success, including "not found", so lookups test mdb_get
// themselves. In a forked child the exit code 1 is what the parent reports.
void check_mdb(int status, const char* what) {
  if (status != MDB_SUCCESS) {
    std::fprintf(stderr, "lmdb: %s: %s\n", what, mdb_strerror(status));
    std::exit(1);
  }
}

class LmdbStore final : public Store {
 public:
  void open(const std::string& dir) override {
    check_mdb(mdb_env_create(&env_), "create");
    // The map size is the ceiling for the database, here 4 GiB; a put that needs more fails. The
    // braces make the shift happen in size_t, as 4 << 30 does not fit an int.
    check_mdb(mdb_env_set_mapsize(env_, std::size_t{4} << 30), "mapsize");
    // Has to come before mdb_env_open and to cover the two named databases opened below.
    check_mdb(mdb_env_set_maxdbs(env_, 2), "maxdbs");
    // MDB_NOSUBDIR makes the path name the data file itself, with the lock file beside it.
    // MDB_NOSYNC leaves flushing to the system, so commit times hold no disk sync. MDB_NOTLS ties
    // reader slots to transactions instead of threads.
    check_mdb(mdb_env_open(env_, dir.c_str(), MDB_NOSUBDIR | MDB_NOSYNC | MDB_NOTLS, 0644), "open");
    MDB_txn* txn = nullptr;
    // Creating the named databases takes a write transaction, so even reopening waits for another
    // process's writer. Once it commits, the two handles serve later transactions.
    check_mdb(mdb_txn_begin(env_, nullptr, 0, &txn), "begin");
    check_mdb(mdb_dbi_open(txn, "entries", MDB_CREATE, &entries_), "dbi");
    check_mdb(mdb_dbi_open(txn, "paths", MDB_CREATE, &paths_), "dbi");
    check_mdb(mdb_txn_commit(txn), "commit");
  }
  void close() override { mdb_env_close(env_); }
  void write(const std::vector<Entry>& entries, std::size_t first, std::size_t step) override {
    MDB_txn* txn = nullptr;
    // LMDB admits one writer at a time, so concurrent processes queue here.
    check_mdb(mdb_txn_begin(env_, nullptr, 0, &txn), "begin");
    for (std::size_t i = first; i < entries.size(); i += step) {
      // MDB_val holds a non-const pointer, but mdb_put only reads through it with these flags.
      MDB_val key{entries[i].key.size(), const_cast<char*>(entries[i].key.data())};
      MDB_val value{entries[i].value.size(), const_cast<char*>(entries[i].value.data())};
      check_mdb(mdb_put(txn, entries_, &key, &value, 0), "put");
    }
    check_mdb(mdb_txn_commit(txn), "commit");
  }
  std::size_t read(const std::vector<std::string>& keys, std::size_t& bytes) override {
    MDB_txn* txn = nullptr;
    check_mdb(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &txn), "begin");
    std::size_t found = 0;
    std::string copy;
    for (const std::string& k : keys) {
      MDB_val key{k.size(), const_cast<char*>(k.data())};
      MDB_val value;
      if (mdb_get(txn, entries_, &key, &value) != MDB_SUCCESS) continue;
      // The value points into the memory map and is valid only while the transaction lives, hence
      // the copy. Reusing one string saves an allocation for most lookups.
      copy.assign(static_cast<const char*>(value.mv_data), value.mv_size);
      bytes += copy.size();
      ++found;
    }
    // A read-only transaction has nothing to commit; aborting it releases the snapshot, which
    // would otherwise keep old pages from being reused.
    mdb_txn_abort(txn);
    return found;
  }
  void write_paths(const std::vector<Entry>& entries) override {
    MDB_txn* txn = nullptr;
    check_mdb(mdb_txn_begin(env_, nullptr, 0, &txn), "begin");
    for (const Entry& entry : entries) {
      MDB_val key{entry.path.size(), const_cast<char*>(entry.path.data())};
      MDB_val value{entry.status.size(), const_cast<char*>(entry.status.data())};
      check_mdb(mdb_put(txn, paths_, &key, &value, 0), "put");
    }
    check_mdb(mdb_txn_commit(txn), "commit");
  }
  std::size_t read_paths(const std::vector<Entry>& entries) override {
    MDB_txn* txn = nullptr;
    check_mdb(mdb_txn_begin(env_, nullptr, MDB_RDONLY, &txn), "begin");
    std::size_t found = 0;
    for (const Entry& entry : entries) {
      MDB_val key{entry.path.size(), const_cast<char*>(entry.path.data())};
      MDB_val value;
      if (mdb_get(txn, paths_, &key, &value) == MDB_SUCCESS && value.mv_size == entry.status.size()) ++found;
    }
    mdb_txn_abort(txn);
    return found;
  }

 private:
  MDB_env* env_ = nullptr;
  MDB_dbi entries_ = 0;
  MDB_dbi paths_ = 0;
};

// Accepts the three codes that mean success: OK from plain calls, ROW and DONE from sqlite3_step.
void check_sql(sqlite3* db, int status, const char* what) {
  if (status != SQLITE_OK && status != SQLITE_DONE && status != SQLITE_ROW) {
    std::fprintf(stderr, "sqlite: %s: %s\n", what, sqlite3_errmsg(db));
    std::exit(1);
  }
}

class SqliteStore final : public Store {
 public:
  void open(const std::string& dir) override {
    check_sql(db_, sqlite3_open_v2(dir.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), "open");
    // Waits up to 60 s for a lock instead of failing with SQLITE_BUSY. It is set before the
    // statements below because they may need locks too.
    sqlite3_busy_timeout(db_, 60'000);
    // With a write-ahead log, readers and the writer do not block each other.
    exec("PRAGMA journal_mode=WAL");
    // In WAL mode this syncs at checkpoints and not at each commit.
    exec("PRAGMA synchronous=NORMAL");
    exec("CREATE TABLE IF NOT EXISTS entries(key BLOB PRIMARY KEY, value BLOB NOT NULL)");
    // WITHOUT ROWID keeps the status in the primary key's own tree, so a lookup is one search. The
    // entries table has a separate key index and needs a second search by rowid.
    exec("CREATE TABLE IF NOT EXISTS paths(path TEXT PRIMARY KEY, status BLOB NOT NULL) WITHOUT ROWID");
  }
  // sqlite3_close refuses while statements are open, so the methods finalize theirs before
  // returning.
  void close() override { sqlite3_close(db_); }
  void write(const std::vector<Entry>& entries, std::size_t first, std::size_t step) override {
    // Takes the write lock at the start, so waiting for other processes happens here and not at
    // the first insert.
    exec("BEGIN IMMEDIATE");
    sqlite3_stmt* put = prepare("INSERT OR REPLACE INTO entries(key, value) VALUES(?, ?)");
    for (std::size_t i = first; i < entries.size(); i += step) {
      // SQLITE_STATIC means SQLite makes no copy, so the entries must stay unchanged while bound.
      // Parameters count from 1.
      sqlite3_bind_blob(put, 1, entries[i].key.data(), static_cast<int>(entries[i].key.size()), SQLITE_STATIC);
      sqlite3_bind_blob(put, 2, entries[i].value.data(), static_cast<int>(entries[i].value.size()), SQLITE_STATIC);
      check_sql(db_, sqlite3_step(put), "insert");
      // A stepped statement must be reset before new values can be bound to it.
      sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    exec("COMMIT");
  }
  std::size_t read(const std::vector<std::string>& keys, std::size_t& bytes) override {
    // One transaction around the lookups spares SQLite from starting and ending a read transaction
    // for each of them.
    exec("BEGIN");
    sqlite3_stmt* get = prepare("SELECT value FROM entries WHERE key = ?");
    std::size_t found = 0;
    std::string copy;
    for (const std::string& k : keys) {
      sqlite3_bind_blob(get, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
      if (sqlite3_step(get) == SQLITE_ROW) {
        // The blob's memory belongs to the statement and goes at the reset, so it is copied before
        // that.
        copy.assign(static_cast<const char*>(sqlite3_column_blob(get, 0)),
                    static_cast<std::size_t>(sqlite3_column_bytes(get, 0)));
        bytes += copy.size();
        ++found;
      }
      sqlite3_reset(get);
    }
    sqlite3_finalize(get);
    exec("COMMIT");
    return found;
  }
  void write_paths(const std::vector<Entry>& entries) override {
    exec("BEGIN IMMEDIATE");
    sqlite3_stmt* put = prepare("INSERT OR REPLACE INTO paths(path, status) VALUES(?, ?)");
    for (const Entry& entry : entries) {
      sqlite3_bind_text(put, 1, entry.path.data(), static_cast<int>(entry.path.size()), SQLITE_STATIC);
      sqlite3_bind_blob(put, 2, entry.status.data(), static_cast<int>(entry.status.size()), SQLITE_STATIC);
      check_sql(db_, sqlite3_step(put), "insert");
      sqlite3_reset(put);
    }
    sqlite3_finalize(put);
    exec("COMMIT");
  }
  std::size_t read_paths(const std::vector<Entry>& entries) override {
    exec("BEGIN");
    sqlite3_stmt* get = prepare("SELECT status FROM paths WHERE path = ?");
    std::size_t found = 0;
    for (const Entry& entry : entries) {
      sqlite3_bind_text(get, 1, entry.path.data(), static_cast<int>(entry.path.size()), SQLITE_STATIC);
      if (sqlite3_step(get) == SQLITE_ROW &&
          static_cast<std::size_t>(sqlite3_column_bytes(get, 0)) == entry.status.size()) {
        ++found;
      }
      sqlite3_reset(get);
    }
    sqlite3_finalize(get);
    exec("COMMIT");
    return found;
  }

 private:
  void exec(const char* sql) { check_sql(db_, sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), sql); }
  // The caller owns the returned statement and must finalize it.
  sqlite3_stmt* prepare(const char* sql) {
    sqlite3_stmt* statement = nullptr;
    check_sql(db_, sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr), sql);
    return statement;
  }
  sqlite3* db_ = nullptr;
};

double seconds_of(const std::function<void()>& work) {
  const auto start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// Takes a copy, so the caller's order survives the sort. It needs at least one sample, which main
// ensures by refusing rounds below 1. An even count gives the upper middle: 1, 2, 3, 4 yields 3.
double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 2];
}

std::uintmax_t folder_bytes(const std::string& dir) {
  std::uintmax_t bytes = 0;
  for (const auto& file : std::filesystem::directory_iterator(dir)) {
    // Counts allocated blocks, in units of 512 bytes, so holes in a sparse file add nothing: 8
    // blocks are 4096 bytes whatever the file's length.
    struct stat status {};
    if (::stat(file.path().c_str(), &status) == 0) bytes += static_cast<std::uintmax_t>(status.st_blocks) * 512;
  }
  return bytes;
}

// Runs the phases in a fixed order each round, since the later ones read what the first wrote. A
// factory is passed because the reopened store and each child process need an object of their own.
void measure(const char* name, const std::function<std::unique_ptr<Store>()>& make, const std::string& file_name,
             const std::vector<Entry>& entries, int rounds, int procs) {
  std::vector<std::string> keys, absent;
  for (const Entry& entry : entries) {
    keys.push_back(entry.key);
    absent.push_back(absent_key(entry));
  }
  std::vector<double> write, open, hit, miss, paths_write, paths_read, concurrent;
  std::uintmax_t size = 0;
  for (int round = 0; round < rounds; ++round) {
    // mkdtemp writes the chosen name over the X's, so this is a writable array, made anew each
    // round.
    char pattern[] = "/tmp/cache-store-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern);
    const std::string file = dir + "/" + file_name;
    std::unique_ptr<Store> store = make();
    // The time includes creating the database and closing it, so work a store puts off until close
    // is counted.
    write.push_back(seconds_of([&] {
      store->open(file);
      store->write(entries, 0, 1);
      store->close();
    }));
    store = make();
    open.push_back(seconds_of([&] { store->open(file); }));
    std::size_t bytes = 0, found = 0;
    hit.push_back(seconds_of([&] { found = store->read(keys, bytes); }));
    // Equal keys do not upset this check: each lookup counts, even when two find the same row.
    if (found != keys.size()) std::fprintf(stderr, "%s: %zu of %zu found\n", name, found, keys.size());
    miss.push_back(seconds_of([&] { found = store->read(absent, bytes); }));
    if (found != 0) std::fprintf(stderr, "%s: %zu absent keys found\n", name, found);
    paths_write.push_back(seconds_of([&] { store->write_paths(entries); }));
    paths_read.push_back(seconds_of([&] { found = store->read_paths(entries); }));
    // Closed before the fork below, as neither an LMDB environment nor an SQLite connection may be
    // carried into a child.
    store->close();
    // Measured before the children add their entries. The last round's figure is the one printed,
    // not a median.
    size = folder_bytes(dir);

    // N processes: each looks up every entry, then stores its share of
    // entries with new keys (another producer) in one transaction.
    std::vector<Entry> renewed = entries;
    // Changes the last byte of the producer half, so the content hash stays but the key is new and
    // the children insert instead of replacing.
    for (Entry& entry : renewed) entry.key[31] = 'n';
    concurrent.push_back(seconds_of([&] {
      std::vector<pid_t> children;
      for (int p = 0; p < procs; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
          std::unique_ptr<Store> own = make();
          own->open(file);
          std::size_t own_bytes = 0;
          own->read(keys, own_bytes);
          // The shares are disjoint and together cover the list: with 4 processes, child 1 writes
          // entries 1, 5, 9 and so on.
          own->write(renewed, static_cast<std::size_t>(p), static_cast<std::size_t>(procs));
          // _exit runs no destructors and flushes no stdio buffers inherited from the parent, so
          // the store is closed by hand.
          own->close();
          ::_exit(0);
        }
        children.push_back(child);
      }
      // Waiting for all children makes the sample last until the slowest one ends.
      for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "%s: a process failed\n", name);
      }
    }));
    std::filesystem::remove_all(dir);
  }
  std::printf("%-7s write %7.1f ms  open %5.2f ms  hit %6.1f ms  miss %6.1f ms  paths write %6.1f ms  "
              "read %6.1f ms  %d procs %7.1f ms  size %6.1f MB (%.2f MB per 1,000 files)\n",
              name, median(write) * 1e3, median(open) * 1e3, median(hit) * 1e3, median(miss) * 1e3,
              median(paths_write) * 1e3, median(paths_read) * 1e3, procs, median(concurrent) * 1e3, size / 1e6,
              size / 1e6 / static_cast<double>(entries.size()) * 1000);
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  int procs = 4;
  std::string root;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // An option given last, without a value, falls through and is taken as the root.
    if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::atoi(argv[++i]);
    } else if (arg == "--procs" && i + 1 < argc) {
      procs = std::atoi(argv[++i]);
    } else {
      root = arg;
    }
  }
  // atoi returns 0 for text that is not a number, so such counts are refused here as well.
  if (root.empty() || rounds < 1 || procs < 1) {
    std::fprintf(stderr, "usage: cache_store_bench [--rounds N] [--procs N] ROOT\n");
    return 2;
  }
  auto resolved = brevlo::resolve_root(root);
  if (!resolved) {
    std::fprintf(stderr, "cache_store_bench: %s\n", resolved.error().message.c_str());
    return 1;
  }
  // Built once, outside the timings, so both stores get identical data.
  const std::vector<Entry> entries = entries_of(*resolved);
  std::size_t value_bytes = 0;
  for (const Entry& entry : entries) value_bytes += entry.value.size();
  std::printf("%zu entries, %.1f MB of values\n", entries.size(), value_bytes / 1e6);
  measure("lmdb", [] { return std::make_unique<LmdbStore>(); }, "cache.mdb", entries, rounds, procs);
  measure("sqlite", [] { return std::make_unique<SqliteStore>(); }, "cache.sqlite", entries, rounds, procs);
  return 0;
}
