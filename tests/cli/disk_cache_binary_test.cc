// The cache on disk, seen from outside: runs of the built program that share a
// cache folder, each compared with a run with the cache off on the same tree
// (exit status, standard output and standard error exactly), across edits,
// copies of a tree, damage to the database, many processes at once and
// processes killed while they write.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cache/disk_store.h"
#include "cache/entry_codec.h"
#include "cli/run_binary.h"
#include "support/source_tree.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using namespace brevlo::testing;

// Long enough for a file's times to lie further back than the 2-second
// timestamp granularity, so that a run may keep its status.
void let_age() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

std::string database_of(const std::string& folder) { return folder + "/" + DiskStore::kFileName; }

// `brevlo map --json -p root` with the cache in `cache` ("off" for none) and
// `extra` settings.
Launch map_launch(const TempTree& home, const std::string& root, const std::string& cache,
                  const std::vector<std::string>& extra = {}) {
  Launch launch;
  launch.executable = BREVLO_BINARY;
  launch.argv = {"brevlo", "map", "--json", "-p", root};
  launch.env = {"HOME=" + home.root(), "BREVLO_CACHE_DIR=" + cache};
  launch.env.insert(launch.env.end(), extra.begin(), extra.end());
  return launch;
}

Finished map(const TempTree& home, const std::string& root, const std::string& cache,
             const std::vector<std::string>& extra = {}) {
  return run_binary(map_launch(home, root, cache, extra));
}

// The map with the cache on equals the map with it off, and both succeed
// quietly.
void expect_like_cold(const TempTree& home, const std::string& root, const std::string& cache,
                      const std::vector<std::string>& extra = {}) {
  const Finished cold = map(home, root, "off", extra);
  const Finished warm = map(home, root, cache, extra);
  ASSERT_EQ(cold.status, 0) << cold.err;
  EXPECT_EQ(warm.status, cold.status);
  EXPECT_EQ(warm.out, cold.out);
  EXPECT_EQ(warm.err, cold.err);
}

// A count from the database in `folder`.
std::int64_t count_of(const std::string& folder, const char* sql) {
  sqlite3* database = nullptr;
  std::int64_t count = -1;
  if (sqlite3_open_v2(database_of(folder).c_str(), &database, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW) {
      count = sqlite3_column_int64(statement, 0);
    }
    sqlite3_finalize(statement);
  }
  sqlite3_close(database);
  return count;
}

std::int64_t entries(const std::string& folder) { return count_of(folder, "SELECT count(*) FROM entries"); }
std::int64_t indexed_paths(const std::string& folder) { return count_of(folder, "SELECT count(*) FROM files"); }
bool intact(const std::string& folder) {
  return count_of(folder, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'") == 0;
}

// Writes `text` over `relative` keeping its size and modification time, as
// copy tools and checkouts can.
void edit_keeping_size_and_time(const TempTree& tree, const std::string& relative, const std::string& text) {
  struct stat before {};
  ASSERT_EQ(::stat(tree.path(relative).c_str(), &before), 0);
  ASSERT_EQ(text.size(), static_cast<std::size_t>(before.st_size));
  tree.write(relative, text);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.path(relative).c_str(), times, 0), 0);
}

// Writes a file through a new name renamed over the old, as git's checkout does.
void check_out(const TempTree& tree, const std::string& relative, const std::string& text) {
  tree.write(relative + ".new", text);
  ASSERT_EQ(::rename(tree.path(relative + ".new").c_str(), tree.path(relative).c_str()), 0);
}

void build_fixture(const TempTree& tree) {
  tree.write("t/a.ts", "function alpha() {}\n");
  tree.write("t/b.ts", "function bravo() {}\n");
  tree.write("t/c.ts", "function charlie() {}\n");
  tree.write("t/d.py", "def delta():\n    pass\n");
  tree.write("t/e.rs", "fn echo() {}\n");
  tree.write("t/sub/f.ts", "export class Foxtrot { m(): void {} }\n");
  tree.write("t/sub/g.ts", "function golf() { return alpha(); }\n");
}

TEST(DiskCacheBinary, EveryRunAcrossEditsEqualsARunWithTheCacheOff) {
  struct Step {
    const char* name;
    std::function<void(const TempTree&)> edit;
    std::vector<std::string> settings;
  };
  const std::vector<Step> steps = {
      {"first run", [](const TempTree&) {}, {}},
      {"unchanged", [](const TempTree&) {}, {}},
      {"same-size edit, modification time set back",
       [](const TempTree& t) { edit_keeping_size_and_time(t, "t/a.ts", "function alphz() {}\n"); }, {}},
      {"edit in the same second as the run before",
       [](const TempTree& t) { edit_keeping_size_and_time(t, "t/a.ts", "function alphy() {}\n"); }, {}},
      {"and again within the second",
       [](const TempTree& t) { edit_keeping_size_and_time(t, "t/a.ts", "function alphx() {}\n"); }, {}},
      {"rename over another file",
       [](const TempTree& t) { ASSERT_EQ(::rename(t.path("t/b.ts").c_str(), t.path("t/c.ts").c_str()), 0); }, {}},
      {"delete", [](const TempTree& t) { ASSERT_EQ(::unlink(t.path("t/d.py").c_str()), 0); }, {}},
      {"new file", [](const TempTree& t) { t.write("t/n.ts", "function novel() {}\n"); }, {}},
      {"ignore rule added", [](const TempTree& t) { t.write("t/.ignore", "sub/\n"); }, {}},
      {"ignore rule removed", [](const TempTree& t) { ASSERT_EQ(::unlink(t.path("t/.ignore").c_str()), 0); }, {}},
      {"branch checkout",
       [](const TempTree& t) {
         check_out(t, "t/sub/f.ts", "export class Foxtrot2 { n(): void {} }\n");
         check_out(t, "t/e.rs", "fn echo() {}\nfn echo2() {}\n");
       },
       {}},
      {"branch switched back",
       [](const TempTree& t) {
         check_out(t, "t/sub/f.ts", "export class Foxtrot { m(): void {} }\n");
         check_out(t, "t/e.rs", "fn echo() {}\n");
       },
       {}},
      {"references ranking after declarations runs", [](const TempTree&) {}, {"BREVLO_RANKING=references"}},
      {"edit under the references ranking",
       [](const TempTree& t) { edit_keeping_size_and_time(t, "t/sub/g.ts", "function golf() { return bravo(); }\n"); },
       {"BREVLO_RANKING=references"}},
      {"declarations after references runs", [](const TempTree&) {}, {}},
      {"one thread", [](const TempTree& t) { t.write("t/o.ts", "function oscar() {}\n"); }, {"BREVLO_THREADS=1"}},
  };
  TempTree tree;
  build_fixture(tree);
  let_age();
  const std::string cache = tree.path("cache");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.edit(tree);
    expect_like_cold(tree, tree.path("t"), cache, step.settings);
  }
  EXPECT_GT(entries(cache), 0);
  EXPECT_TRUE(intact(cache));
}

// The edits a cache of statuses could miss, each checked right after a run
// that could have kept the file: the map must show the new text.
TEST(DiskCacheBinary, AnEditThatKeepsSizeAndTimesShowsInTheNextRun) {
  TempTree tree;
  tree.write("t/a.ts", "function alpha() {}\n");
  let_age();
  const std::string cache = tree.path("cache");
  ASSERT_EQ(map(tree, tree.path("t"), cache).status, 0);
  ASSERT_EQ(indexed_paths(cache), 1) << "the aged file's status was not kept";
  edit_keeping_size_and_time(tree, "t/a.ts", "function omega() {}\n");
  const Finished after = map(tree, tree.path("t"), cache);
  EXPECT_NE(after.out.find("omega"), std::string::npos) << after.out;
  EXPECT_EQ(after.out.find("alpha"), std::string::npos) << after.out;
}

// Two clones of one repository (or two worktrees) hold the same texts: the
// second one's run finds every entry by content and adds none.
TEST(DiskCacheBinary, CopiesOfATreeShareEntries) {
  TempTree tree;
  write_mixed_sources(tree, "one");
  write_mixed_sources(tree, "two");
  let_age();
  const std::string cache = tree.path("cache");
  expect_like_cold(tree, tree.path("one"), cache);
  const std::int64_t after_one = entries(cache);
  ASSERT_GT(after_one, 10);
  expect_like_cold(tree, tree.path("two"), cache);
  EXPECT_EQ(entries(cache), after_one);
  EXPECT_EQ(indexed_paths(cache), 2 * count_of(cache, "SELECT count(*) FROM files WHERE instr(path, '/one/') > 0"));
}

// Refused settings stop the program before it maps or makes a folder, for
// map and mcp alike; the default place is used when none is named.
TEST(DiskCacheBinary, SettingsOfTheCache) {
  TempTree tree;
  tree.write("t/a.ts", "function alpha() {}\n");
  struct Row {
    const char* name;
    std::vector<std::string> env;
    const char* command;
    std::string err;
  };
  const Row rows[] = {
      {"a relative folder", {"BREVLO_CACHE_DIR=cache"}, "map",
       "brevlo: invalid value 'cache' for BREVLO_CACHE_DIR: expected an absolute path, or off\n"},
      {"a folder under ~", {"BREVLO_CACHE_DIR=~/cache"}, "mcp",
       "brevlo: invalid value '~/cache' for BREVLO_CACHE_DIR: expected an absolute path, or off\n"},
      {"a cap that is no number", {"BREVLO_CACHE_DISK_MB=1G"}, "map",
       "brevlo: invalid value '1G' for BREVLO_CACHE_DISK_MB: expected a whole number of megabytes, 0 for no cache on "
       "disk\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Launch launch;
    launch.executable = BREVLO_BINARY;
    launch.argv = {"brevlo", row.command};
    if (std::string(row.command) == "map") launch.argv.insert(launch.argv.end(), {"-p", tree.path("t")});
    launch.env = {"HOME=" + tree.path("home")};
    launch.env.insert(launch.env.end(), row.env.begin(), row.env.end());
    launch.cwd = tree.root();
    const Finished finished = run_binary(launch);
    EXPECT_EQ(finished.status, 2);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, row.err);
    EXPECT_FALSE(std::filesystem::exists(tree.path("home"))) << "a folder was made";
    EXPECT_FALSE(std::filesystem::exists(tree.path("cache"))) << "a folder was made";
  }

  // Unset, empty and under XDG_CACHE_HOME: the map of a run without a cache,
  // and the database where the default says.
  struct Place {
    const char* name;
    std::vector<std::string> env;
    std::string folder;
  };
  const Place places[] = {
      {"unset", {"HOME=" + tree.path("home1")}, tree.path("home1/.cache/brevlo")},
      {"empty", {"HOME=" + tree.path("home2"), "BREVLO_CACHE_DIR="}, tree.path("home2/.cache/brevlo")},
      {"XDG_CACHE_HOME", {"HOME=" + tree.path("home3"), "XDG_CACHE_HOME=" + tree.path("xdg")}, tree.path("xdg/brevlo")},
  };
  const Finished cold = map(tree, tree.path("t"), "off");
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    Launch launch = map_launch(tree, tree.path("t"), "");
    launch.env = place.env;
    const Finished finished = run_binary(launch);
    EXPECT_EQ(finished.status, cold.status);
    EXPECT_EQ(finished.out, cold.out);
    EXPECT_EQ(finished.err, cold.err);
    EXPECT_TRUE(std::filesystem::exists(database_of(place.folder)));
  }
}

// What a cache folder that cannot be used gives: the same map and status, and
// one line on standard error only when the setting named that folder.
TEST(DiskCacheBinary, AFolderThatCannotBeUsedChangesNothingButOneLine) {
  TempTree tree;
  tree.write("t/a.ts", "function alpha() {}\n");
  tree.write("not-a-folder", "text");
  const Finished cold = map(tree, tree.path("t"), "off");
  ASSERT_EQ(cold.status, 0);

  struct Row {
    const char* name;
    std::string folder;
  };
  const Row rows[] = {
      {"a regular file", tree.path("not-a-folder")},
      {"below a regular file", tree.path("not-a-folder/cache")},
      {"below /proc", "/proc/brevlo-cache"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Finished finished = map(tree, tree.path("t"), row.folder);
    EXPECT_EQ(finished.status, cold.status);
    EXPECT_EQ(finished.out, cold.out);
    EXPECT_TRUE(finished.err.starts_with("brevlo: cache folder '" + row.folder + "' cannot be used: ")) << finished.err;
    EXPECT_TRUE(finished.err.ends_with("; going on without it\n")) << finished.err;
    EXPECT_EQ(std::count(finished.err.begin(), finished.err.end(), '\n'), 1) << finished.err;
  }

  // The default place, under a home that is a regular file: silence.
  Launch launch = map_launch(tree, tree.path("t"), "");
  launch.env = {"HOME=" + tree.path("not-a-folder")};
  const Finished quiet = run_binary(launch);
  EXPECT_EQ(quiet.status, cold.status);
  EXPECT_EQ(quiet.out, cold.out);
  EXPECT_EQ(quiet.err, cold.err);
}

// A database damaged, cut short, of another version or locked: the map is a
// cold run's, nothing is said, and the run after works with the cache again.
TEST(DiskCacheBinary, ADamagedOrLockedDatabaseChangesNothing) {
  struct Row {
    const char* name;
    std::function<void(const std::string& folder)> damage;
  };
  const std::vector<Row> rows = {
      {"pages overwritten",
       [](const std::string& folder) {
         const std::string file = database_of(folder);
         std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
         stream.seekp(4096);
         stream << std::string(std::filesystem::file_size(file) - 4096, '\x5a');
       }},
      {"cut short",
       [](const std::string& folder) {
         const std::string file = database_of(folder);
         std::filesystem::resize_file(file, std::filesystem::file_size(file) / 3);
       }},
      {"cut to nothing", [](const std::string& folder) { std::filesystem::resize_file(database_of(folder), 0); }},
      {"garbage", [](const std::string& folder) {
         std::ofstream(database_of(folder), std::ios::binary | std::ios::trunc) << std::string(10000, '\x07');
       }},
      {"another version", [](const std::string& folder) {
         sqlite3* database = nullptr;
         ASSERT_EQ(sqlite3_open(database_of(folder).c_str(), &database), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(database, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
         sqlite3_close(database);
       }},
      {"entries' values damaged", [](const std::string& folder) {
         sqlite3* database = nullptr;
         ASSERT_EQ(sqlite3_open(database_of(folder).c_str(), &database), SQLITE_OK);
         ASSERT_EQ(sqlite3_exec(database, "UPDATE entries SET value = substr(value, 1, length(value) - 1) || x'00'",
                                nullptr, nullptr, nullptr),
                   SQLITE_OK);
         sqlite3_close(database);
       }},
  };
  // One tree per case, all aged at once.
  const char* const locks[] = {"BEGIN IMMEDIATE", "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE"};
  std::vector<std::unique_ptr<TempTree>> trees;
  for (std::size_t i = 0; i < rows.size() + std::size(locks); ++i) {
    trees.push_back(std::make_unique<TempTree>());
    write_mixed_sources(*trees.back(), "t");
  }
  let_age();

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    const TempTree& tree = *trees[i];
    const std::string cache = tree.path("cache");
    expect_like_cold(tree, tree.path("t"), cache);
    // Everything in the database file itself, nothing in its log.
    {
      sqlite3* database = nullptr;
      ASSERT_EQ(sqlite3_open(database_of(cache).c_str(), &database), SQLITE_OK);
      ASSERT_EQ(sqlite3_exec(database, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(database);
    }
    row.damage(cache);
    expect_like_cold(tree, tree.path("t"), cache);
    expect_like_cold(tree, tree.path("t"), cache);
  }

  // Locked by another process that holds the write lock, and by one that
  // keeps readers out too: the run waits a second at most.
  for (std::size_t i = 0; i < std::size(locks); ++i) {
    SCOPED_TRACE(locks[i]);
    const TempTree& tree = *trees[rows.size() + i];
    const std::string cache = tree.path("cache");
    expect_like_cold(tree, tree.path("t"), cache);
    tree.write("t/late.ts", "function late() {}\n");
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open(database_of(cache).c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, locks[i], nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "DELETE FROM roots", nullptr, nullptr, nullptr), SQLITE_OK);
    expect_like_cold(tree, tree.path("t"), cache);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);
    expect_like_cold(tree, tree.path("t"), cache);
    EXPECT_TRUE(intact(cache));
  }
}

// Runs `sql` on the database in `folder`, as another program would.
void run_sql(const std::string& folder, const std::string& sql) {
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(database_of(folder).c_str(), &database), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(database, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
  sqlite3_close(database);
}

// Decodes every entry, lets `change` alter it, and stores it again well
// formed and rightly checked for its key, as a planted entry would be.
void replant_entries(const std::string& folder, const std::function<void(IndexedFile&)>& change) {
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open(database_of(folder).c_str(), &database), SQLITE_OK);
  std::vector<std::pair<std::string, std::string>> rows;
  sqlite3_stmt* select = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT key, value FROM entries", -1, &select, nullptr), SQLITE_OK);
  while (sqlite3_step(select) == SQLITE_ROW) {
    auto blob = [&](int column) {
      return std::string(static_cast<const char*>(sqlite3_column_blob(select, column)),
                         static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
    };
    rows.emplace_back(blob(0), blob(1));
  }
  sqlite3_finalize(select);
  int changed = 0;
  for (const auto& [key, value] : rows) {
    std::optional<DecodedEntry> entry = decode_entry(value, key);
    ASSERT_TRUE(entry);
    if (entry->indexed.symbols.empty()) continue;
    change(entry->indexed);
    const std::string planted = encode_entry(entry->indexed, entry->with_uses, key);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "UPDATE entries SET value = ?2 WHERE key = ?1", -1, &update, nullptr),
              SQLITE_OK);
    sqlite3_bind_blob(update, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_blob(update, 2, planted.data(), static_cast<int>(planted.size()), SQLITE_STATIC);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    sqlite3_finalize(update);
    ++changed;
  }
  sqlite3_close(database);
  EXPECT_GT(changed, 0);
}

// Swaps the row ids of two rows of the entries' key index in the file's
// bytes, as one flipped bit can: a lookup of either key then finds the other
// key's whole, rightly checked entry. Index cells hold a record of a 26-byte
// key (serial type 64) and a one-byte row id (serial type 1).
void swap_index_rows(const std::string& folder) {
  std::vector<std::string> keys;
  {
    sqlite3* database = nullptr;
    ASSERT_EQ(sqlite3_open(database_of(folder).c_str(), &database), SQLITE_OK);
    sqlite3_stmt* select = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(database, "SELECT key FROM entries WHERE rowid IN (2, 3)", -1, &select, nullptr),
              SQLITE_OK);
    while (sqlite3_step(select) == SQLITE_ROW) {
      keys.emplace_back(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
    }
    sqlite3_finalize(select);
    sqlite3_close(database);
  }
  ASSERT_EQ(keys.size(), 2u);
  std::string bytes;
  {
    std::ifstream in(database_of(folder), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::size_t row_ids[2];
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(keys[i].size(), 26u);
    const std::size_t at = bytes.find(std::string("\x03\x40\x01", 3) + keys[i]);
    ASSERT_NE(at, std::string::npos) << "index cell " << i;
    row_ids[i] = at + 3 + keys[i].size();
  }
  std::swap(bytes[row_ids[0]], bytes[row_ids[1]]);
  std::ofstream(database_of(folder), std::ios::binary | std::ios::trunc) << bytes;
}

// Databases crafted or planted in the cache folder, and folders and files
// that are not the user's own: every run answers what a run without the
// cache answers. A database that is not exactly this program's is made again
// without a word; a place someone else could write to costs one line and is
// left alone.
TEST(DiskCacheBinary, CraftedDatabasesAndForeignPlacesGiveTheCacheOffMap) {
  const std::string other_user = "belongs to another user";
  struct Row {
    const char* name;
    std::function<void(const std::string& folder)> craft;
    std::string complaint;  // the end of the one line on standard error; empty: silence
  };
  const std::vector<Row> rows = {
      {"two index rows swapped", swap_index_rows, ""},
      {"two entries' values swapped",
       [](const std::string& folder) {
         run_sql(folder,
                 "UPDATE entries SET value = CASE rowid WHEN 2 THEN (SELECT value FROM entries WHERE rowid = 3) "
                 "ELSE (SELECT value FROM entries WHERE rowid = 2) END WHERE rowid IN (2, 3)");
       },
       ""},
      {"a trigger that never ends",
       [](const std::string& folder) {
         run_sql(folder,
                 "CREATE TRIGGER forever AFTER INSERT ON roots BEGIN SELECT count(*) FROM (WITH RECURSIVE c(x) AS "
                 "(SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c); END; DELETE FROM roots");
       },
       ""},
      {"a trigger that plants entries",
       [](const std::string& folder) {
         run_sql(folder,
                 "CREATE TRIGGER plant AFTER INSERT ON entries BEGIN UPDATE entries SET value = "
                 "(SELECT value FROM entries LIMIT 1); END; DELETE FROM files; DELETE FROM entries WHERE rowid = 2");
       },
       ""},
      {"a view", [](const std::string& folder) { run_sql(folder, "CREATE VIEW seen AS SELECT key FROM entries"); },
       ""},
      {"a table missing", [](const std::string& folder) { run_sql(folder, "DROP TABLE roots"); }, ""},
      {"a table of another program",
       [](const std::string& folder) { run_sql(folder, "CREATE TABLE other(x INTEGER)"); }, ""},
      {"a column changed",
       [](const std::string& folder) {
         run_sql(folder, "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, 'used INTEGER NOT "
                         "NULL, value', 'used INTEGER, value') WHERE name = 'entries'");
       },
       ""},
      {"names that are not UTF-8",
       [](const std::string& folder) {
         replant_entries(folder, [](IndexedFile& file) { file.symbols.front().name = "\xff" + file.symbols.front().name; });
       },
       ""},
      {"a line past the text",
       [](const std::string& folder) {
         replant_entries(folder, [](IndexedFile& file) { file.symbols.front().line = file.text_bytes + 2; });
       },
       ""},
      {"a log that is a folder",
       [](const std::string& folder) { std::filesystem::create_directory(database_of(folder) + "-wal"); }, ""},
      {"a log that is a folder with something in it",
       [](const std::string& folder) {
         std::filesystem::create_directories(database_of(folder) + "-shm/x");
       },
       "its log " + database_of("FOLDER") + "-shm is not a regular file and cannot be removed"},
      {"a folder others may write to",
       [](const std::string& folder) { std::filesystem::permissions(folder, std::filesystem::perms::all); },
       "it is writable by others"},
      {"a database others may write to",
       [](const std::string& folder) {
         ::chmod(database_of(folder).c_str(), 0620);
       },
       "the database is writable by others"},
      {"a folder of another user",
       [](const std::string& folder) { ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0); }, "it " + other_user},
      {"a database of another user",
       [](const std::string& folder) { ASSERT_EQ(::chown(database_of(folder).c_str(), 65534, 65534), 0); },
       "the database " + other_user},
      {"a database that is a link to another",
       [](const std::string& folder) {
         std::filesystem::rename(database_of(folder), folder + "/elsewhere");
         std::filesystem::create_symlink(folder + "/elsewhere", database_of(folder));
       },
       "the database is a symbolic link"},
  };
  std::vector<std::unique_ptr<TempTree>> trees;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    trees.push_back(std::make_unique<TempTree>());
    write_mixed_sources(*trees.back(), "t");
  }
  let_age();

  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    if (row.complaint.ends_with(other_user) && ::geteuid() != 0) continue;  // only root can give files away
    const TempTree& tree = *trees[i];
    const std::string cache = tree.path("cache");
    expect_like_cold(tree, tree.path("t"), cache);
    ASSERT_GT(entries(cache), 2);
    run_sql(cache, "PRAGMA wal_checkpoint(TRUNCATE)");
    row.craft(cache);
    const Finished cold = map(tree, tree.path("t"), "off");
    std::string complaint = row.complaint;
    if (const std::size_t at = complaint.find(database_of("FOLDER")); at != std::string::npos) {
      complaint.replace(at, database_of("FOLDER").size(), database_of(cache));
    }
    const std::string err =
        complaint.empty() ? cold.err
                          : "brevlo: cache folder '" + cache + "' cannot be used: " + complaint + "; going on without it\n";
    for (const char* run : {"first run", "second run"}) {
      SCOPED_TRACE(run);
      const Finished crafted = map(tree, tree.path("t"), cache);
      EXPECT_EQ(crafted.status, cold.status);
      EXPECT_EQ(crafted.out, cold.out);
      EXPECT_EQ(crafted.err, err);
    }
    if (complaint.empty()) {
      // Made again, and of this program's making only.
      EXPECT_GT(entries(cache), 2);
      EXPECT_TRUE(intact(cache));
      EXPECT_EQ(count_of(cache, "SELECT count(*) FROM sqlite_schema WHERE type IN ('trigger', 'view')"), 0);
    }
  }
}

// Whatever the umask, the folder and the database are the user's alone.
TEST(DiskCacheBinary, MadeForTheUserAloneWhateverTheUmask) {
  TempTree tree;
  tree.write("t/a.ts", "function alpha() {}\n");
  const std::string cache = tree.path("new/cache");
  const mode_t before = ::umask(0);
  const Finished finished = map(tree, tree.path("t"), cache);
  ::umask(before);
  EXPECT_EQ(finished.status, 0) << finished.err;
  for (const std::string& made : {cache, database_of(cache)}) {
    struct stat status {};
    ASSERT_EQ(::stat(made.c_str(), &status), 0) << made;
    EXPECT_EQ(status.st_mode & 07777, S_ISDIR(status.st_mode) ? 0700u : 0600u) << made;
  }
}

// A disk that fills up while the database grows: the file size limit makes
// every write past it fail as a full disk would.
TEST(DiskCacheBinary, AFullDiskChangesNothing) {
  TempTree tree;
  write_mixed_sources(tree, "t");
  let_age();
  const std::string cache = tree.path("cache");
  const Finished cold = map(tree, tree.path("t"), "off");
  for (rlim_t limit : {rlim_t{0}, rlim_t{4096}, rlim_t{40000}}) {
    SCOPED_TRACE(limit);
    std::filesystem::remove_all(cache);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit small{limit, limit};
      ::setrlimit(RLIMIT_FSIZE, &small);
      const Finished finished = map(tree, tree.path("t"), cache);
      ::_exit(finished.status == cold.status && finished.out == cold.out && finished.err == cold.err ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    expect_like_cold(tree, tree.path("t"), cache);
  }
}

// Eight processes at once on one cache, over two trees, cold and then warm.
TEST(DiskCacheBinary, EightConcurrentRunsShareOneCache) {
  TempTree tree;
  write_mixed_sources(tree, "one");
  write_mixed_sources(tree, "two");
  tree.write("two/extra.ts", "function extra() {}\n");
  let_age();
  const std::string cache = tree.path("cache");
  const std::string roots[] = {tree.path("one"), tree.path("two")};
  const Finished expected[] = {map(tree, roots[0], "off"), map(tree, roots[1], "off")};
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "cold" : "warm");
    std::vector<std::thread> runs;
    std::vector<Finished> results(8);
    for (int i = 0; i < 8; ++i) {
      runs.emplace_back([&, i] { results[i] = map(tree, roots[i % 2], cache); });
    }
    for (std::thread& run : runs) run.join();
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(results[i].status, 0) << i;
      EXPECT_EQ(results[i].out, expected[i % 2].out) << i;
      EXPECT_EQ(results[i].err, expected[i % 2].err) << i;
    }
  }
  EXPECT_TRUE(intact(cache));
  EXPECT_GT(entries(cache), 10);
}

// Runs killed by SIGKILL at moments spread over their writing: the database
// stays whole and the next run is a cold run's.
TEST(DiskCacheBinary, ARunKilledWhileWritingLeavesAUsableCache) {
  TempTree tree;
  // Enough files for the final transaction to take a while.
  for (int i = 0; i < 600; ++i) {
    std::string text;
    for (int j = 0; j < 20; ++j) text += "export function f" + std::to_string(i) + "_" + std::to_string(j) + "() {}\n";
    tree.write("t/m" + std::to_string(i) + ".ts", text);
  }
  let_age();
  const std::string cache = tree.path("cache");
  const std::string wal = database_of(cache) + "-wal";
  for (int delay_ms : {0, 20, 60, 150, 300, 600}) {
    SCOPED_TRACE(delay_ms);
    std::filesystem::remove_all(cache);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      Launch launch = map_launch(tree, tree.path("t"), cache);
      std::vector<char*> argv;
      for (std::string& arg : launch.argv) argv.push_back(arg.data());
      argv.push_back(nullptr);
      std::vector<char*> env;
      for (std::string& entry : launch.env) env.push_back(entry.data());
      env.push_back(nullptr);
      const int null = ::open("/dev/null", O_WRONLY);
      ::dup2(null, STDOUT_FILENO);
      ::execve(launch.executable.c_str(), argv.data(), env.data());
      ::_exit(127);
    }
    // Killed once the run's log has begun to grow, then a little later.
    for (int waited = 0; waited < 30000 && !std::filesystem::exists(wal); ++waited) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    expect_like_cold(tree, tree.path("t"), cache);
    EXPECT_TRUE(intact(cache));
  }
}

}  // namespace
}  // namespace brevlo
