#include "cache/disk_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <tuple>
#include <utility>
#include <vector>

namespace brevlo {
namespace {

// "brvl": marks the database as this program's.
constexpr int kApplicationId = 0x6272766c;
constexpr int kSchemaVersion = 1;
// How long opening the database and the lookups wait for another process:
// under the write-ahead log they never wait for a writer, only for a process
// that locked the database whole or is recovering it, and a run must not be
// slower for either.
constexpr int kReadWaitMs = 50;
// How long a run's write waits for another process's write; past that the
// write is skipped (its entries are stored by a later run). A write of marks
// of use alone does not wait at all.
constexpr int kWriteWaitMs = 250;
constexpr std::size_t kStatusBytes = 6 * 8;
// Eviction frees down to this share of the capacity, so that a full cache is
// not trimmed again on every run.
constexpr std::uint64_t kEvictToPercent = 75;
// What a row takes besides its value, for the eviction's count: key, time,
// cell and index headers.
constexpr std::uint64_t kRowOverheadBytes = 64;

constexpr const char* kSchema = R"(
CREATE TABLE entries(key BLOB PRIMARY KEY, used INTEGER NOT NULL, value BLOB NOT NULL);
CREATE INDEX entries_by_use ON entries(used);
CREATE TABLE files(path BLOB PRIMARY KEY, status BLOB NOT NULL, content BLOB NOT NULL) WITHOUT ROWID;
CREATE INDEX files_by_content ON files(content);
CREATE TABLE roots(path BLOB PRIMARY KEY, used INTEGER NOT NULL) WITHOUT ROWID;
)";

struct Finalize {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

void put_int64(std::string& out, std::int64_t value) {
  const auto bits = static_cast<std::uint64_t>(value);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
}

std::int64_t get_int64(const unsigned char* in) {
  std::uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= std::uint64_t{in[i]} << (8 * i);
  return static_cast<std::int64_t>(bits);
}

std::string encode_status(const StoredFile& stored) {
  std::string out;
  put_int64(out, static_cast<std::int64_t>(stored.status.device));
  put_int64(out, static_cast<std::int64_t>(stored.status.inode));
  put_int64(out, static_cast<std::int64_t>(stored.status.size));
  put_int64(out, stored.status.modified_ns);
  put_int64(out, stored.status.status_changed_ns);
  put_int64(out, stored.read_started_ns);
  return out;
}

// The first path after every path below the folder `prefix` (ending in '/'):
// '0' is the byte after '/'.
std::string after_folder(const std::string& prefix) {
  std::string upper = prefix;
  upper.back() = '0';
  return upper;
}

std::string folder_prefix(const std::string& root) { return root.ends_with('/') ? root : root + '/'; }

void bind_bytes(sqlite3_stmt* statement, int index, std::string_view bytes) {
  // A zero-length blob bound from a null pointer would be NULL, not empty.
  sqlite3_bind_blob(statement, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                    SQLITE_STATIC);
}

std::string column_bytes(sqlite3_stmt* statement, int column) {
  const void* data = sqlite3_column_blob(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  if (data == nullptr || size <= 0) return {};
  return std::string(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

// Runs one statement without results; SQLITE_OK or the failure.
int execute(sqlite3* database, const char* sql) { return sqlite3_exec(database, sql, nullptr, nullptr, nullptr); }

Error database_error(sqlite3* database, std::string_view what) {
  return Error(std::string(what) + ": " + (database != nullptr ? sqlite3_errmsg(database) : "out of memory"));
}

Result<std::int64_t> pragma_value(sqlite3* database, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(database, sql, -1, &raw, nullptr) != SQLITE_OK) return database_error(database, sql);
  Statement statement(raw);
  if (sqlite3_step(statement.get()) != SQLITE_ROW) return database_error(database, sql);
  return sqlite3_column_int64(statement.get(), 0);
}

bool is_corruption(int status) {
  const int primary = status & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// Every object of a database's schema with its text, in one order.
using SchemaRows = std::vector<std::tuple<std::string, std::string, std::string, std::string>>;

Result<SchemaRows> schema_rows(sqlite3* database) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(database, "SELECT type, name, tbl_name, sql FROM sqlite_schema ORDER BY type, name", -1,
                         &raw, nullptr) != SQLITE_OK) {
    return database_error(database, "cannot read the cache's schema");
  }
  Statement statement(raw);
  SchemaRows rows;
  auto text = [&](int column) {
    const unsigned char* value = sqlite3_column_text(statement.get(), column);
    return value == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(value));
  };
  int status;
  while ((status = sqlite3_step(statement.get())) == SQLITE_ROW) rows.emplace_back(text(0), text(1), text(2), text(3));
  if (status != SQLITE_DONE) return database_error(database, "cannot read the cache's schema");
  return rows;
}

// The schema this program makes, as SQLite records it: made once per process
// in a database in memory.
const SchemaRows& own_schema() {
  static const SchemaRows rows = [] {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> database(raw, sqlite3_close_v2);
    Result<SchemaRows> made = execute(raw, kSchema) == SQLITE_OK ? schema_rows(raw) : Error("");
    // The statements above are this program's own: only running out of
    // memory fails them, and then no database matches an empty schema.
    return made ? *made : SchemaRows{{"", "", "", ""}};
  }();
  return rows;
}

// How a database found on opening is: this program's, new (nothing in it),
// or anything else, which is damaged whatever it holds.
enum class Found { Own, New, Damaged };

Result<Found> examine(sqlite3* database) {
  Result<SchemaRows> rows = schema_rows(database);
  if (!rows) {
    if (is_corruption(sqlite3_extended_errcode(database))) return Found::Damaged;
    return rows.error();
  }
  Result<std::int64_t> application = pragma_value(database, "PRAGMA application_id");
  Result<std::int64_t> version = pragma_value(database, "PRAGMA user_version");
  if (!application || !version) {
    if (is_corruption(sqlite3_extended_errcode(database))) return Found::Damaged;
    return !application ? application.error() : version.error();
  }
  if (rows->empty() && *application == 0 && *version == 0) return Found::New;
  if (*rows == own_schema() && *application == kApplicationId && *version == kSchemaVersion) return Found::Own;
  return Found::Damaged;
}

// Makes the schema in a new database, or checks that an existing one is
// exactly this program's of this version: a table missing, a trigger, a
// view or anything else planted makes it damaged. The check is a read that
// waits for no writer; only a new database takes the write lock, in one
// transaction, so that processes opening it at once create it once.
Result<Found> prepare_schema(sqlite3* database) {
  if (execute(database, "BEGIN") != SQLITE_OK) return database_error(database, "cannot read the cache");
  Result<Found> found = examine(database);
  execute(database, "COMMIT");
  if (!found || *found != Found::New) return found;

  if (execute(database, "BEGIN IMMEDIATE") != SQLITE_OK) return database_error(database, "cannot lock the cache");
  auto rollback = [&](Result<Found> result) {
    execute(database, "ROLLBACK");
    return result;
  };
  found = examine(database);
  if (!found || *found != Found::New) return rollback(found);
  const std::string create = std::string(kSchema) + "PRAGMA application_id = " + std::to_string(kApplicationId) +
                             "; PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
  if (execute(database, create.c_str()) != SQLITE_OK) {
    return rollback(database_error(database, "cannot create the cache"));
  }
  if (execute(database, "COMMIT") != SQLITE_OK) return rollback(database_error(database, "cannot create the cache"));
  return Found::Own;
}

// Whether a folder or file with `status` is this user's alone to write, as
// ssh and gpg require of theirs: anyone else who could write there could
// plant what the cache serves.
Status owned_by_user(const struct stat& status, std::string_view what) {
  if (status.st_uid != ::geteuid()) return Error(std::string(what) + " belongs to another user");
  if ((status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return Error(std::string(what) + " is writable by others");
  return {};
}

Error untrusted(Error error) {
  error.kind = ErrorKind::Refused;
  return error;
}

// Makes sure the database file at `path` is the user's own, creating it
// readable and writable by the user only, whatever the umask: SQLite gives
// its logs the database's permissions. A log that is not a regular file
// (a folder, a link) could never be used and is removed.
Status own_database(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  const bool created = fd >= 0;
  if (!created && errno == EEXIST) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP) return untrusted(Error("the database is a symbolic link"));
    return os_error(errno);
  }
  struct stat status {};
  const bool known = ::fstat(fd, &status) == 0;
  if (created && known) ::fchmod(fd, 0600);
  ::close(fd);
  if (!known) return os_error(errno);
  if (!S_ISREG(status.st_mode)) return untrusted(Error("the database is not a regular file"));
  if (!created) {
    if (Status own = owned_by_user(status, "the database"); !own) return untrusted(own.error());
  }
  for (const char* suffix : {"-wal", "-shm"}) {
    const std::string log = path + suffix;
    struct stat log_status {};
    if (::lstat(log.c_str(), &log_status) != 0) continue;
    if (!S_ISREG(log_status.st_mode)) {
      if (::remove(log.c_str()) != 0) {
        return untrusted(Error("its log " + log + " is not a regular file and cannot be removed"));
      }
      continue;
    }
    if (Status own = owned_by_user(log_status, "its log " + log); !own) return untrusted(own.error());
  }
  return {};
}

void remove_database(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
}

}  // namespace

const char* const DiskStore::kFileName = "extractions-1.sqlite";

struct DiskStore::Statements {
  Statement file, entry, root_used, paths_below, put_entry, touch_entry, put_file, drop_file, put_root;
};

void DiskStore::Close::operator()(sqlite3* database) const { sqlite3_close_v2(database); }

Status make_cache_folder(const std::string& folder) {
  // Parents first: the default folder's parent (~/.cache) may not exist yet.
  for (std::size_t slash = folder.find('/', 1); slash != std::string::npos; slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return os_error(errno);
  struct stat status {};
  if (::stat(folder.c_str(), &status) != 0) return os_error(errno);
  if (!S_ISDIR(status.st_mode)) return Error("not a folder");
  if (Status own = owned_by_user(status, "it"); !own) return untrusted(own.error());
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return os_error(errno);
  return {};
}

Result<DiskStore::Database> DiskStore::open_database(const std::string& path, bool& damaged) {
  damaged = false;
  if (Status own = own_database(path); !own) return own.error();
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW |
                                                           SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE, nullptr);
  Database database(raw);
  if (opened != SQLITE_OK) return database_error(raw, "cannot open the cache");
  sqlite3_busy_timeout(raw, kReadWaitMs);
  // Every page read is checked; a damaged database gives errors, not
  // crashes. Nothing the file holds runs: no trigger, view or function of
  // its schema, which would be another's code if the file was planted.
  sqlite3_db_config(raw, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
  sqlite3_db_config(raw, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
  execute(raw, "PRAGMA cell_size_check = ON");
  // Set before the first table exists, or not at all: lets eviction give
  // freed pages back to the file system.
  execute(raw, "PRAGMA auto_vacuum = INCREMENTAL");
  // Readers never wait for the writer, and a killed writer leaves a log that
  // the next process rolls back; the log is synced at checkpoints only, which
  // a cache can afford (a lost last run costs a cold run, never a wrong map).
  if (execute(raw, "PRAGMA journal_mode = WAL") != SQLITE_OK) {
    damaged = is_corruption(sqlite3_extended_errcode(raw));
    return database_error(raw, "cannot open the cache");
  }
  execute(raw, "PRAGMA synchronous = NORMAL");
  Result<Found> found = prepare_schema(raw);
  if (!found) return found.error();
  if (*found == Found::Damaged) {
    damaged = true;
    return Error("not a cache of this version of brevlo");
  }
  return database;
}

Result<std::unique_ptr<DiskStore>> DiskStore::open(const std::string& folder, std::uint64_t capacity_bytes) {
  if (Status made = make_cache_folder(folder); !made) return made.error();
  std::string path = folder_prefix(folder) + kFileName;
  bool damaged = false;
  Result<Database> database = open_database(path, damaged);
  if (!database && damaged) {
    // A damaged database, or one whose schema is not exactly this program's,
    // is made again: the file name carries the format version, so no other
    // build of brevlo keeps its entries there.
    remove_database(path);
    database = open_database(path, damaged);
  }
  if (!database) return database.error();
  return std::unique_ptr<DiskStore>(new DiskStore(std::move(*database), std::move(path), capacity_bytes));
}

DiskStore::DiskStore(Database database, std::string path, std::uint64_t capacity_bytes)
    : database_(std::move(database)),
      statements_(std::make_unique<Statements>()),
      path_(std::move(path)),
      capacity_(capacity_bytes) {}

DiskStore::~DiskStore() {
  if (reading_) execute(database_.get(), "COMMIT");
  statements_.reset();
  database_.reset();
  // The next process starts a new database rather than meet the damage again.
  if (corrupt_) remove_database(path_);
}

bool DiskStore::fail(int status) {
  if (is_corruption(status) || is_corruption(sqlite3_extended_errcode(database_.get()))) corrupt_ = true;
  // A store that is locked, read-only, full or damaged would fail (or wait a
  // second) on every later call too.
  stopped_ = true;
  return false;
}

namespace {

// The statement of `slot`, prepared the first time; null if it cannot be.
sqlite3_stmt* prepared(sqlite3* database, Statement& slot, const char* sql) {
  if (!slot) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(database, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) return nullptr;
    slot.reset(raw);
  }
  sqlite3_reset(slot.get());
  sqlite3_clear_bindings(slot.get());
  return slot.get();
}

}  // namespace

void DiskStore::begin_reads() {
  std::lock_guard lock(mutex_);
  if (stopped_ || reading_) return;
  const int status = execute(database_.get(), "BEGIN");
  if (status != SQLITE_OK) {
    fail(status);
    return;
  }
  reading_ = true;
}

void DiskStore::end_reads() {
  std::lock_guard lock(mutex_);
  if (suspect_ && !stopped_) check_integrity();
  suspect_ = false;
  if (!reading_) return;
  reading_ = false;
  execute(database_.get(), "COMMIT");
}

void DiskStore::suspect_damage() {
  std::lock_guard lock(mutex_);
  suspect_ = true;
}

void DiskStore::check_integrity() {
  // The full check, not the quick one: only it compares every index with its
  // table, and an index row that names another row is the damage that hands
  // out another key's entry. It reads the whole database, so it runs only
  // when a lookup gave cause.
  sqlite3_stmt* raw = nullptr;
  int status = sqlite3_prepare_v2(database_.get(), "PRAGMA integrity_check(1)", -1, &raw, nullptr);
  Statement check(raw);
  if (status == SQLITE_OK) status = sqlite3_step(check.get());
  const auto* verdict = status == SQLITE_ROW ? sqlite3_column_text(check.get(), 0) : nullptr;
  if (verdict != nullptr && std::strcmp(reinterpret_cast<const char*>(verdict), "ok") == 0) return;
  // Whatever the check could not read or found wrong, the database goes
  // when the store closes and the next process starts a new one.
  corrupt_ = true;
  stopped_ = true;
}

std::optional<StoredFile> DiskStore::file(std::string_view path) {
  std::lock_guard lock(mutex_);
  if (stopped_) return std::nullopt;
  sqlite3_stmt* statement =
      prepared(database_.get(), statements_->file, "SELECT status, content FROM files WHERE path = ?1");
  if (statement == nullptr) return fail(sqlite3_errcode(database_.get())), std::nullopt;
  bind_bytes(statement, 1, path);
  const int status = sqlite3_step(statement);
  if (status == SQLITE_DONE) return std::nullopt;
  if (status != SQLITE_ROW) return fail(status), std::nullopt;
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 0));
  const auto* content = static_cast<const unsigned char*>(sqlite3_column_blob(statement, 1));
  ContentHash hash;
  // A row of any other shape is not one this program wrote.
  if (bytes == nullptr || sqlite3_column_bytes(statement, 0) != static_cast<int>(kStatusBytes) ||
      content == nullptr || sqlite3_column_bytes(statement, 1) != static_cast<int>(hash.bytes.size())) {
    sqlite3_reset(statement);
    return std::nullopt;
  }
  StoredFile stored;
  stored.status.device = static_cast<std::uint64_t>(get_int64(bytes));
  stored.status.inode = static_cast<std::uint64_t>(get_int64(bytes + 8));
  stored.status.size = static_cast<std::uint64_t>(get_int64(bytes + 16));
  stored.status.modified_ns = get_int64(bytes + 24);
  stored.status.status_changed_ns = get_int64(bytes + 32);
  stored.read_started_ns = get_int64(bytes + 40);
  std::memcpy(stored.content.bytes.data(), content, hash.bytes.size());
  // A statement left on a row would hold its read transaction open.
  sqlite3_reset(statement);
  return stored;
}

std::optional<DiskStore::FoundEntry> DiskStore::entry(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (stopped_) return std::nullopt;
  sqlite3_stmt* statement =
      prepared(database_.get(), statements_->entry, "SELECT value, used FROM entries WHERE key = ?1");
  if (statement == nullptr) return fail(sqlite3_errcode(database_.get())), std::nullopt;
  bind_bytes(statement, 1, key);
  const int status = sqlite3_step(statement);
  if (status == SQLITE_DONE) return std::nullopt;
  if (status != SQLITE_ROW) return fail(status), std::nullopt;
  FoundEntry found;
  found.value = column_bytes(statement, 0);
  found.used_s = sqlite3_column_int64(statement, 1);
  sqlite3_reset(statement);
  return found;
}

std::optional<std::int64_t> DiskStore::root_used(std::string_view root) {
  std::lock_guard lock(mutex_);
  if (stopped_) return std::nullopt;
  sqlite3_stmt* statement =
      prepared(database_.get(), statements_->root_used, "SELECT used FROM roots WHERE path = ?1");
  if (statement == nullptr) return fail(sqlite3_errcode(database_.get())), std::nullopt;
  bind_bytes(statement, 1, root);
  const int status = sqlite3_step(statement);
  if (status == SQLITE_DONE) return std::nullopt;
  if (status != SQLITE_ROW) return fail(status), std::nullopt;
  const std::int64_t used = sqlite3_column_int64(statement, 0);
  sqlite3_reset(statement);
  return used;
}

std::vector<std::string> DiskStore::paths_below(const std::string& root) {
  std::lock_guard lock(mutex_);
  std::vector<std::string> paths;
  if (stopped_) return paths;
  sqlite3_stmt* statement =
      prepared(database_.get(), statements_->paths_below,
               "SELECT path FROM files WHERE path = ?1 OR (path > ?2 AND path < ?3)");
  if (statement == nullptr) return fail(sqlite3_errcode(database_.get())), paths;
  const std::string prefix = folder_prefix(root);
  const std::string upper = after_folder(prefix);
  bind_bytes(statement, 1, root);
  bind_bytes(statement, 2, prefix);
  bind_bytes(statement, 3, upper);
  int status;
  while ((status = sqlite3_step(statement)) == SQLITE_ROW) paths.push_back(column_bytes(statement, 0));
  if (status != SQLITE_DONE) fail(status);
  return paths;
}

bool DiskStore::write(const StoreWrites& writes, std::int64_t now_s) {
  std::lock_guard lock(mutex_);
  if (stopped_) return false;
  sqlite3* database = database_.get();
  if (reading_) {
    reading_ = false;
    execute(database, "COMMIT");
  }
  const bool marks_only = writes.entries.empty() && writes.files.empty() && writes.gone.empty();
  sqlite3_busy_timeout(database, marks_only ? 0 : kWriteWaitMs);
  int status = execute(database, "BEGIN IMMEDIATE");
  sqlite3_busy_timeout(database, kReadWaitMs);
  if (status != SQLITE_OK) return fail(status);
  auto abandon = [&](int failed) {
    execute(database, "ROLLBACK");
    // A write that failed part way (a full disk) leaves its frames in the
    // log; the committed ones go into the database and the log is cut back
    // to nothing, so that it does not keep the disk full.
    execute(database, "PRAGMA wal_checkpoint(TRUNCATE)");
    return fail(failed);
  };
  auto run = [&](sqlite3_stmt* statement) {
    const int stepped = sqlite3_step(statement);
    return stepped == SQLITE_DONE ? SQLITE_OK : stepped;
  };

  Statements& s = *statements_;
  for (const StoreWrites::Entry& entry : writes.entries) {
    sqlite3_stmt* put =
        prepared(database, s.put_entry, "INSERT OR REPLACE INTO entries(key, used, value) VALUES(?1, ?2, ?3)");
    if (put == nullptr) return abandon(sqlite3_errcode(database));
    bind_bytes(put, 1, entry.key);
    sqlite3_bind_int64(put, 2, now_s);
    bind_bytes(put, 3, entry.value);
    if ((status = run(put)) != SQLITE_OK) return abandon(status);
  }
  for (const std::string& key : writes.touched) {
    sqlite3_stmt* touch = prepared(database, s.touch_entry, "UPDATE entries SET used = ?2 WHERE key = ?1");
    if (touch == nullptr) return abandon(sqlite3_errcode(database));
    bind_bytes(touch, 1, key);
    sqlite3_bind_int64(touch, 2, now_s);
    if ((status = run(touch)) != SQLITE_OK) return abandon(status);
  }
  for (const StoreWrites::File& file : writes.files) {
    sqlite3_stmt* put =
        prepared(database, s.put_file, "INSERT OR REPLACE INTO files(path, status, content) VALUES(?1, ?2, ?3)");
    if (put == nullptr) return abandon(sqlite3_errcode(database));
    const std::string status_bytes = encode_status(file.stored);
    bind_bytes(put, 1, file.path);
    bind_bytes(put, 2, status_bytes);
    sqlite3_bind_blob(put, 3, file.stored.content.bytes.data(), static_cast<int>(file.stored.content.bytes.size()),
                      SQLITE_STATIC);
    if ((status = run(put)) != SQLITE_OK) return abandon(status);
  }
  for (const std::string& path : writes.gone) {
    sqlite3_stmt* drop = prepared(database, s.drop_file, "DELETE FROM files WHERE path = ?1");
    if (drop == nullptr) return abandon(sqlite3_errcode(database));
    bind_bytes(drop, 1, path);
    if ((status = run(drop)) != SQLITE_OK) return abandon(status);
  }
  if (!writes.root.empty()) {
    sqlite3_stmt* put = prepared(database, s.put_root, "INSERT OR REPLACE INTO roots(path, used) VALUES(?1, ?2)");
    if (put == nullptr) return abandon(sqlite3_errcode(database));
    bind_bytes(put, 1, writes.root);
    sqlite3_bind_int64(put, 2, now_s);
    if ((status = run(put)) != SQLITE_OK) return abandon(status);
  }
  // The statements hold no state past the transaction.
  for (Statement* statement : {&s.put_entry, &s.touch_entry, &s.put_file, &s.drop_file, &s.put_root}) {
    if (*statement) sqlite3_reset(statement->get());
  }
  if ((status = execute(database, "COMMIT")) != SQLITE_OK) return abandon(status);
  evict(writes.in_use);
  return true;
}

std::uint64_t DiskStore::used_bytes() {
  std::lock_guard lock(mutex_);
  Result<std::int64_t> pages = pragma_value(database_.get(), "PRAGMA page_count");
  Result<std::int64_t> free_pages = pragma_value(database_.get(), "PRAGMA freelist_count");
  Result<std::int64_t> page_size = pragma_value(database_.get(), "PRAGMA page_size");
  if (!pages || !free_pages || !page_size) return 0;
  return static_cast<std::uint64_t>((*pages - *free_pages) * *page_size);
}

void DiskStore::evict(const std::unordered_set<std::string>& in_use) {
  sqlite3* database = database_.get();
  Result<std::int64_t> pages = pragma_value(database, "PRAGMA page_count");
  Result<std::int64_t> free_pages = pragma_value(database, "PRAGMA freelist_count");
  Result<std::int64_t> page_size = pragma_value(database, "PRAGMA page_size");
  if (!pages || !free_pages || !page_size) return;
  const auto used = static_cast<std::uint64_t>((*pages - *free_pages) * *page_size);
  if (used <= capacity_) return;
  const std::uint64_t to_free = used - capacity_ / 100 * kEvictToPercent;

  if (execute(database, "BEGIN IMMEDIATE") != SQLITE_OK) return;
  auto abandon = [&] { execute(database, "ROLLBACK"); };

  // The index rows of roots that are gone stop holding their entries, which
  // then go first.
  std::vector<std::string> roots;
  {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(database, "SELECT path FROM roots", -1, &raw, nullptr) != SQLITE_OK) return abandon();
    Statement list(raw);
    while (sqlite3_step(list.get()) == SQLITE_ROW) roots.push_back(column_bytes(list.get(), 0));
  }
  for (const std::string& root : roots) {
    struct stat status {};
    if (::stat(root.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR)) continue;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(database,
                           "DELETE FROM files WHERE path = ?1 OR (path > ?2 AND path < ?3)",
                           -1, &raw, nullptr) != SQLITE_OK) {
      return abandon();
    }
    Statement drop(raw);
    const std::string prefix = folder_prefix(root);
    const std::string upper = after_folder(prefix);
    bind_bytes(drop.get(), 1, root);
    bind_bytes(drop.get(), 2, prefix);
    bind_bytes(drop.get(), 3, upper);
    if (sqlite3_step(drop.get()) != SQLITE_DONE) return abandon();
    sqlite3_stmt* raw_root = nullptr;
    if (sqlite3_prepare_v2(database, "DELETE FROM roots WHERE path = ?1", -1, &raw_root, nullptr) != SQLITE_OK) {
      return abandon();
    }
    Statement drop_root(raw_root);
    bind_bytes(drop_root.get(), 1, root);
    if (sqlite3_step(drop_root.get()) != SQLITE_DONE) return abandon();
  }

  // Entries no file of the index holds first, then by last use.
  std::vector<std::string> victims;
  {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(database,
                           "SELECT key, length(value) FROM entries ORDER BY "
                           "EXISTS(SELECT 1 FROM files WHERE content = substr(entries.key, 1, 16)), used",
                           -1, &raw, nullptr) != SQLITE_OK) {
      return abandon();
    }
    Statement order(raw);
    std::uint64_t freed = 0;
    while (freed < to_free && sqlite3_step(order.get()) == SQLITE_ROW) {
      std::string key = column_bytes(order.get(), 0);
      if (in_use.contains(key)) continue;
      victims.push_back(std::move(key));
      freed += static_cast<std::uint64_t>(sqlite3_column_int64(order.get(), 1)) + kRowOverheadBytes;
    }
  }
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(database, "DELETE FROM entries WHERE key = ?1", -1, &raw, nullptr) != SQLITE_OK) {
    return abandon();
  }
  Statement drop(raw);
  for (const std::string& key : victims) {
    sqlite3_reset(drop.get());
    bind_bytes(drop.get(), 1, key);
    if (sqlite3_step(drop.get()) != SQLITE_DONE) return abandon();
  }
  if (execute(database, "COMMIT") != SQLITE_OK) return abandon();
  execute(database, "PRAGMA incremental_vacuum");
}

}  // namespace brevlo
