#include "cache/disk_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace brevlo {
namespace {

using testing::TempTree;

constexpr std::uint64_t kRoomy = std::uint64_t{1} << 30;
constexpr std::int64_t kNow = 1'800'000'000;

StoredFile stored(std::uint64_t inode, unsigned char content) {
  StoredFile file;
  file.status = FileStatus{.device = 7, .inode = inode, .size = 120, .modified_ns = -5, .status_changed_ns = 1ll << 62};
  file.read_started_ns = 1'700'000'000'123'456'789;
  file.content.bytes.fill(content);
  return file;
}

std::unique_ptr<DiskStore> open_store(const std::string& folder, std::uint64_t capacity = kRoomy) {
  Result<std::unique_ptr<DiskStore>> store = DiskStore::open(folder, capacity);
  if (!store) ADD_FAILURE() << store.error().message;
  return store ? std::move(*store) : nullptr;
}

// Runs `sql` on the database in `folder` through a connection of its own, as
// another program would.
void run_sql(const std::string& folder, const std::string& sql) {
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open((folder + "/" + DiskStore::kFileName).c_str(), &database), SQLITE_OK);
  char* message = nullptr;
  EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
  sqlite3_free(message);
  sqlite3_close(database);
}

TEST(DiskStore, KeepsWhatIsWrittenForTheNextProcess) {
  TempTree tree;
  const std::string folder = tree.path("cache");
  {
    std::unique_ptr<DiskStore> store = open_store(folder);
    ASSERT_TRUE(store);
    StoreWrites writes;
    writes.root = "/repo";
    writes.entries = {{"key-a", "value a"}, {"key-b", std::string("\0value b\xff", 9)}, {"key-c", ""}};
    writes.files = {{"/repo/a.ts", stored(1, 0xaa)}, {"/repo/b.ts", stored(2, 0xbb)}};
    EXPECT_TRUE(store->write(writes, kNow));
  }
  std::unique_ptr<DiskStore> store = open_store(folder);
  ASSERT_TRUE(store);
  store->begin_reads();
  EXPECT_EQ(store->entry("key-a")->value, "value a");
  EXPECT_EQ(store->entry("key-b")->value, std::string("\0value b\xff", 9));
  EXPECT_EQ(store->entry("key-c")->value, "");
  EXPECT_EQ(store->entry("key-a")->used_s, kNow);
  EXPECT_FALSE(store->entry("key-d"));
  EXPECT_FALSE(store->entry("key-"));
  EXPECT_EQ(store->file("/repo/a.ts"), stored(1, 0xaa));
  EXPECT_EQ(store->file("/repo/b.ts"), stored(2, 0xbb));
  EXPECT_FALSE(store->file("/repo/c.ts"));
  store->end_reads();

  StoreWrites later;
  later.entries = {{"key-a", "value a2"}};
  later.touched = {"key-b"};
  later.files = {{"/repo/a.ts", stored(3, 0xcc)}};
  later.gone = {"/repo/b.ts"};
  EXPECT_TRUE(store->write(later, kNow + 60));
  EXPECT_EQ(store->entry("key-a")->value, "value a2");
  EXPECT_EQ(store->entry("key-b")->used_s, kNow + 60);
  EXPECT_EQ(store->entry("key-c")->used_s, kNow);
  EXPECT_EQ(store->file("/repo/a.ts"), stored(3, 0xcc));
  EXPECT_FALSE(store->file("/repo/b.ts"));
  EXPECT_FALSE(store->stopped());
}

TEST(DiskStore, PathsBelowARootAreThoseInItsFolder) {
  struct Row {
    const char* root;
    std::vector<std::string> below;
  };
  const std::vector<std::string> paths = {"/a",       "/a/b",     "/a/b-c/x", "/a/b.ts", "/a/b/c",
                                          "/a/b/d/e", "/a/b0",    "/a/bc",    "/ab",     "/b/a/b"};
  const Row rows[] = {
      {"/a/b", {"/a/b", "/a/b/c", "/a/b/d/e"}},
      {"/a", {"/a", "/a/b", "/a/b-c/x", "/a/b.ts", "/a/b/c", "/a/b/d/e", "/a/b0", "/a/bc"}},
      {"/", paths},
      {"/a/b/c", {"/a/b/c"}},
      {"/c", {}},
  };
  TempTree tree;
  std::unique_ptr<DiskStore> store = open_store(tree.path("cache"));
  ASSERT_TRUE(store);
  StoreWrites writes;
  for (const std::string& path : paths) writes.files.push_back({path, stored(1, 1)});
  ASSERT_TRUE(store->write(writes, kNow));
  for (const Row& row : rows) {
    std::vector<std::string> below = store->paths_below(row.root);
    std::sort(below.begin(), below.end());
    std::vector<std::string> expected = row.below;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(below, expected) << row.root;
  }
}

TEST(DiskStore, ReadsSeeOneStateUntilTheyEnd) {
  TempTree tree;
  const std::string folder = tree.path("cache");
  std::unique_ptr<DiskStore> reader = open_store(folder);
  std::unique_ptr<DiskStore> writer = open_store(folder);
  ASSERT_TRUE(reader && writer);
  StoreWrites first;
  first.entries = {{"k", "1"}};
  ASSERT_TRUE(writer->write(first, kNow));
  reader->begin_reads();
  EXPECT_EQ(reader->entry("k")->value, "1");
  StoreWrites second;
  second.entries = {{"k", "2"}};
  ASSERT_TRUE(writer->write(second, kNow));
  EXPECT_EQ(reader->entry("k")->value, "1");
  reader->end_reads();
  EXPECT_EQ(reader->entry("k")->value, "2");
}

TEST(DiskStore, PlacesThatCannotHoldADatabaseAreRefused) {
  TempTree tree;
  tree.write("a-file", "text");
  struct Row {
    const char* name;
    std::string folder;
  };
  const Row rows[] = {
      {"a regular file", tree.path("a-file")},
      {"below a regular file", tree.path("a-file/cache")},
      {"below /proc", "/proc/brevlo-cache-test"},
  };
  for (const Row& row : rows) EXPECT_FALSE(DiskStore::open(row.folder, kRoomy)) << row.name;
}

// What another program's or another version's database, a schema that is
// not exactly this program's, or damage to this one, does: the database is
// made again, empty, and works; nothing the old one held is found.
TEST(DiskStore, ForeignAndDamagedDatabasesAreMadeAgain) {
  struct Row {
    const char* name;
    void (*damage)(const std::string& folder);
  };
  const Row rows[] = {
      {"another version", [](const std::string& folder) { run_sql(folder, "PRAGMA user_version = 2"); }},
      {"another program's", [](const std::string& folder) { run_sql(folder, "PRAGMA application_id = 12345"); }},
      {"not a database at all",
       [](const std::string& folder) {
         std::filesystem::remove(folder + "/" + DiskStore::kFileName + "-wal");
         std::filesystem::remove(folder + "/" + DiskStore::kFileName + "-shm");
         std::ofstream(folder + "/" + DiskStore::kFileName, std::ios::binary) << std::string(8192, 'x');
       }},
      {"a trigger",
       [](const std::string& folder) {
         run_sql(folder, "CREATE TRIGGER t AFTER INSERT ON entries BEGIN DELETE FROM entries; END");
       }},
      {"a table missing", [](const std::string& folder) { run_sql(folder, "DROP TABLE roots"); }},
      {"an index missing", [](const std::string& folder) { run_sql(folder, "DROP INDEX entries_by_use"); }},
      {"a table more", [](const std::string& folder) { run_sql(folder, "CREATE TABLE more(x)"); }},
  };
  for (const Row& row : rows) {
    TempTree tree;
    const std::string folder = tree.path("cache");
    {
      std::unique_ptr<DiskStore> store = open_store(folder);
      ASSERT_TRUE(store) << row.name;
      StoreWrites writes;
      writes.entries = {{"k", "v"}};
      ASSERT_TRUE(store->write(writes, kNow)) << row.name;
    }
    row.damage(folder);
    std::unique_ptr<DiskStore> reopened = open_store(folder);
    ASSERT_TRUE(reopened) << row.name;
    EXPECT_FALSE(reopened->entry("k")) << row.name;
    StoreWrites writes;
    writes.entries = {{"k2", "v2"}};
    EXPECT_TRUE(reopened->write(writes, kNow)) << row.name;
    EXPECT_EQ(reopened->entry("k2")->value, "v2") << row.name;
  }
}

// Swaps the row ids that the key index gives two keys of five bytes, in the
// file's bytes, as one flipped bit can: each index cell holds a record of
// the key (serial type 22) and a one-byte row id (serial type 1).
void swap_row_ids(const std::string& file, const std::string& one, const std::string& other) {
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t at[2];
  const std::string keys[2] = {one, other};
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(keys[i].size(), 5u);
    const std::size_t cell = bytes.find(std::string("\x03\x16\x01", 3) + keys[i]);
    ASSERT_NE(cell, std::string::npos) << keys[i];
    at[i] = cell + 3 + keys[i].size();
  }
  std::swap(bytes[at[0]], bytes[at[1]]);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Lookups that find another key's row, as a damaged index gives them: told
// so, the store checks the whole database when the reads end, stops, and
// the next process makes it again. Told so of a sound database (an entry's
// bytes damaged within sound pages), it goes on.
TEST(DiskStore, SuspectedDamageIsChecked) {
  TempTree tree;
  const std::string folder = tree.path("cache");
  const std::string file = folder + "/" + DiskStore::kFileName;
  StoreWrites writes;
  for (int i = 10; i < 60; ++i) writes.entries.push_back({"key" + std::to_string(i), "value" + std::to_string(i)});
  {
    std::unique_ptr<DiskStore> store = open_store(folder);
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->write(writes, kNow));
    store->begin_reads();
    store->suspect_damage();
    store->end_reads();
    EXPECT_FALSE(store->stopped()) << "a sound database";
  }
  run_sql(folder, "PRAGMA wal_checkpoint(TRUNCATE)");
  swap_row_ids(file, "key11", "key12");
  {
    std::unique_ptr<DiskStore> store = open_store(folder);
    ASSERT_TRUE(store);
    store->begin_reads();
    EXPECT_EQ(store->entry("key11")->value, "value12") << "the damage a lookup cannot see";
    store->suspect_damage();
    store->end_reads();
    EXPECT_TRUE(store->stopped());
  }
  std::unique_ptr<DiskStore> store = open_store(folder);
  ASSERT_TRUE(store);
  EXPECT_FALSE(store->entry("key11")) << "made again";
}

// Every page past the first overwritten with garbage, or the file cut in
// half: lookups miss or find what was written, the store is made again or
// stops rather than crash, and a working database replaces it afterwards.
TEST(DiskStore, DamagedPagesStopTheStoreAndANewDatabaseReplacesIt) {
  struct Row {
    const char* name;
    void (*damage)(const std::string& file);
  };
  const Row rows[] = {
      {"pages overwritten",
       [](const std::string& file) {
         std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
         stream.seekp(4096);
         stream << std::string(std::filesystem::file_size(file) - 4096, '\x5a');
       }},
      {"cut in half",
       [](const std::string& file) { std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2); }},
  };
  for (const Row& row : rows) {
    TempTree tree;
    const std::string folder = tree.path("cache");
    const std::string file = folder + "/" + DiskStore::kFileName;
    StoreWrites writes;
    for (int i = 0; i < 400; ++i) {
      writes.entries.push_back({"key" + std::to_string(i), std::string(300, static_cast<char>('a' + i % 26))});
      writes.files.push_back({"/repo/" + std::to_string(i), stored(static_cast<std::uint64_t>(i), 1)});
    }
    {
      std::unique_ptr<DiskStore> store = open_store(folder);
      ASSERT_TRUE(store) << row.name;
      ASSERT_TRUE(store->write(writes, kNow)) << row.name;
    }
    // Everything in the database file itself, nothing left in the log.
    run_sql(folder, "PRAGMA wal_checkpoint(TRUNCATE)");
    row.damage(file);

    {
      Result<std::unique_ptr<DiskStore>> damaged = DiskStore::open(folder, kRoomy);
      if (damaged) {
        std::unique_ptr<DiskStore> store = std::move(*damaged);
        store->begin_reads();
        int found_entries = 0;
        for (const StoreWrites::Entry& entry : writes.entries) {
          std::optional<DiskStore::FoundEntry> found = store->entry(entry.key);
          if (found) {
            EXPECT_EQ(found->value, entry.value) << row.name;
            ++found_entries;
          }
        }
        store->end_reads();
        const bool written = store->write(writes, kNow);
        // Either the damage was met on opening and the database made again,
        // or it is met on use and stops the store.
        EXPECT_TRUE(store->stopped() || (found_entries == 0 && written)) << row.name;
      }
    }
    std::unique_ptr<DiskStore> fresh = open_store(folder);
    ASSERT_TRUE(fresh) << row.name;
    EXPECT_TRUE(fresh->write(writes, kNow)) << row.name;
    EXPECT_EQ(fresh->entry("key7")->value, writes.entries[7].value) << row.name;
  }
}

// Another process holding the database's write lock: reads still see the
// last committed state; a write waits, then gives up and stops the store, so
// that the run does not wait again.
TEST(DiskStore, AWriteLockHeldElsewhereStopsTheStoreAfterOneWait) {
  TempTree tree;
  const std::string folder = tree.path("cache");
  std::unique_ptr<DiskStore> store = open_store(folder);
  ASSERT_TRUE(store);
  StoreWrites writes;
  writes.entries = {{"k", "v"}};
  ASSERT_TRUE(store->write(writes, kNow));

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((folder + "/" + DiskStore::kFileName).c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_EQ(store->entry("k")->value, "v");
  // Opening needs no lock: a process that only reads is never refused.
  std::unique_ptr<DiskStore> reader = open_store(folder);
  ASSERT_TRUE(reader);
  EXPECT_EQ(reader->entry("k")->value, "v");
  EXPECT_FALSE(store->write(writes, kNow));
  EXPECT_TRUE(store->stopped());
  EXPECT_FALSE(store->entry("k"));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
}

// Past its capacity the store frees down to three quarters of it: first the
// entries no file of a living root holds (a root that is gone holds none),
// then the least recently used.
TEST(DiskStore, EvictsEntriesOfGoneRootsFirstThenTheLeastRecentlyUsed) {
  TempTree tree;
  tree.make_directory("alive");
  const std::string alive = tree.path("alive");
  const std::string gone = tree.path("gone");
  constexpr std::uint64_t kCapacity = 9 << 19;  // 4.5 MB
  std::unique_ptr<DiskStore> store = open_store(tree.path("cache"), kCapacity);
  ASSERT_TRUE(store);

  // One entry of 1 MB per letter, held by a file of `root`.
  auto key_of = [](char letter) { return std::string(32, letter); };
  auto write_entry = [&](char letter, const std::string& root, std::int64_t when) {
    StoreWrites writes;
    writes.root = root;
    writes.entries.push_back({key_of(letter), std::string(1 << 20, letter)});
    StoredFile file = stored(1, static_cast<unsigned char>(letter));
    writes.files.push_back({root + "/" + letter, file});
    ASSERT_TRUE(store->write(writes, when));
  };
  // 'g', of the root that is gone, is used more recently than 'o' and 'n'.
  write_entry('o', alive, kNow);
  write_entry('n', alive, kNow + 10);
  write_entry('g', gone, kNow + 20);
  write_entry('p', alive, kNow + 30);
  for (char letter : {'o', 'n', 'g', 'p'}) EXPECT_TRUE(store->entry(key_of(letter))) << letter;
  // Five megabytes: two must go.
  write_entry('q', alive, kNow + 40);
  EXPECT_LE(store->used_bytes(), kCapacity);
  for (char letter : {'g', 'o'}) EXPECT_FALSE(store->entry(key_of(letter))) << letter;
  for (char letter : {'n', 'p', 'q'}) EXPECT_TRUE(store->entry(key_of(letter))) << letter;
  EXPECT_TRUE(store->paths_below(gone).empty());
  EXPECT_EQ(store->paths_below(alive).size(), 4u);
}

// A cap smaller than what one run uses: the run's own entries stay, those
// of earlier runs go.
TEST(DiskStore, EvictionKeepsTheEntriesOfTheRunThatWrites) {
  TempTree tree;
  std::unique_ptr<DiskStore> store = open_store(tree.path("cache"), 3 << 19);  // 1.5 MB
  ASSERT_TRUE(store);
  auto write_run = [&](std::vector<char> letters, std::int64_t when) {
    StoreWrites writes;
    for (char letter : letters) {
      writes.entries.push_back({std::string(32, letter), std::string(1 << 20, letter)});
      writes.in_use.insert(std::string(32, letter));
    }
    ASSERT_TRUE(store->write(writes, when));
  };
  write_run({'a', 'b'}, kNow);
  for (char letter : {'a', 'b'}) EXPECT_TRUE(store->entry(std::string(32, letter))) << letter;
  write_run({'c'}, kNow + 10);
  for (char letter : {'a', 'b'}) EXPECT_FALSE(store->entry(std::string(32, letter))) << letter;
  EXPECT_TRUE(store->entry(std::string(32, 'c')));
}

// A process killed by SIGKILL in the middle of a large write: the database
// holds what was committed before, nothing of the interrupted write, and takes
// new writes.
TEST(DiskStore, AWriterKilledMidTransactionLeavesTheLastCommittedState) {
  TempTree tree;
  const std::string folder = tree.path("cache");
  const std::string log = folder + "/" + DiskStore::kFileName + "-wal";
  StoreWrites committed;
  for (int i = 0; i < 50; ++i) committed.entries.push_back({"committed" + std::to_string(i), std::string(500, 'c')});
  // Larger than the page cache, so that its pages reach the log before the
  // commit.
  StoreWrites interrupted;
  for (int i = 0; i < 4000; ++i) {
    interrupted.entries.push_back({"interrupted" + std::to_string(i), std::string(20000, 'i')});
  }

  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(ready[0]);
    Result<std::unique_ptr<DiskStore>> store = DiskStore::open(folder, kRoomy);
    if (!store || !(*store)->write(committed, kNow)) ::_exit(1);
    const std::uintmax_t logged = std::filesystem::file_size(log);
    if (::write(ready[1], &logged, sizeof logged) != sizeof logged) ::_exit(2);
    (*store)->write(interrupted, kNow);
    ::_exit(3);
  }
  ::close(ready[1]);
  std::uintmax_t logged = 0;
  ASSERT_EQ(::read(ready[0], &logged, sizeof logged), static_cast<ssize_t>(sizeof logged));
  ::close(ready[0]);
  // Killed once the interrupted write has put a few megabytes into the log.
  std::error_code error;
  while (std::filesystem::file_size(log, error) < logged + (4 << 20)) ::usleep(1000);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the write ended before it was killed";

  std::unique_ptr<DiskStore> store = open_store(folder);
  ASSERT_TRUE(store);
  for (const StoreWrites::Entry& entry : committed.entries) {
    ASSERT_TRUE(store->entry(entry.key)) << entry.key;
    EXPECT_EQ(store->entry(entry.key)->value, entry.value);
  }
  EXPECT_FALSE(store->entry(interrupted.entries.front().key));
  EXPECT_FALSE(store->entry(interrupted.entries.back().key));
  StoreWrites after;
  after.entries = {{"after", "value"}};
  EXPECT_TRUE(store->write(after, kNow));
  EXPECT_EQ(store->entry("after")->value, "value");
  EXPECT_FALSE(store->stopped());
}

}  // namespace
}  // namespace brevlo
