#include "cache/memory_cache.h"
#include "cache/racily_clean.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace brevlo {
namespace {

constexpr std::int64_t kSecond = 1'000'000'000;
// A read that began long after the file's last change.
constexpr std::int64_t kReadStart = 1'700'000'000 * kSecond;
constexpr std::uint64_t kRoomy = std::uint64_t{1} << 30;

FileStatus status_of(std::uint64_t inode) {
  return FileStatus{.device = 1, .inode = inode, .size = 100,
                    .modified_ns = kReadStart - 10 * kSecond, .status_changed_ns = kReadStart - 9 * kSecond};
}

IndexedFile indexed_with(const std::string& name, const FileStatus& status, std::int64_t started = kReadStart) {
  IndexedFile indexed;
  indexed.symbols.push_back(SymbolEntry{name, SymbolKind::Function, 1, "function " + name + "()"});
  indexed.text_bytes = status.size;
  indexed.read = ReadStamp{status, started};
  return indexed;
}

TEST(RacilyClean, BothTimesMustPrecedeTheReadByMoreThanTheGranularity) {
  struct Row {
    const char* name;
    std::int64_t modified_before_read;
    std::int64_t changed_before_read;
    bool clean;
  };
  const Row rows[] = {
      {"both long before", 10 * kSecond, 9 * kSecond, true},
      {"both just over the granularity", kTimestampGranularityNs + 1, kTimestampGranularityNs + 1, true},
      {"modified exactly the granularity before", kTimestampGranularityNs, 9 * kSecond, false},
      {"status changed exactly the granularity before", 9 * kSecond, kTimestampGranularityNs, false},
      {"modification time set back, status changed just now", 3600 * kSecond, 0, false},
      {"changed in the same second as the read", kSecond / 2, kSecond / 2, false},
      {"times after the read began", -kSecond, -kSecond, false},
  };
  for (const Row& row : rows) {
    FileStatus status = status_of(1);
    status.modified_ns = kReadStart - row.modified_before_read;
    status.status_changed_ns = kReadStart - row.changed_before_read;
    EXPECT_EQ(is_racily_clean(ReadStamp{status, kReadStart}), row.clean) << row.name;
  }
}

TEST(MemoryCache, AnyChangeOfTheStatusIsAMissAndDropsTheEntry) {
  struct Row {
    const char* name;
    void (*change)(FileStatus&);
  };
  const Row rows[] = {
      {"device", [](FileStatus& s) { ++s.device; }},
      {"inode", [](FileStatus& s) { ++s.inode; }},
      {"size", [](FileStatus& s) { ++s.size; }},
      {"modification time, by a nanosecond", [](FileStatus& s) { ++s.modified_ns; }},
      {"modification time set back", [](FileStatus& s) { s.modified_ns -= 3600 * kSecond; }},
      {"status-change time, by a nanosecond", [](FileStatus& s) { ++s.status_changed_ns; }},
  };
  for (const Row& row : rows) {
    MemoryCache cache(kRoomy);
    cache.begin_run();
    cache.store("/r/a.ts", indexed_with("a", status_of(1)), Gathering{});
    cache.begin_run();
    std::optional<IndexedFile> same = cache.find("/r/a.ts", status_of(1), Gathering{});
    ASSERT_TRUE(same.has_value()) << row.name;
    EXPECT_EQ(same->symbols, indexed_with("a", status_of(1)).symbols) << row.name;

    FileStatus changed = status_of(1);
    row.change(changed);
    EXPECT_FALSE(cache.find("/r/a.ts", changed, Gathering{}).has_value()) << row.name;
    EXPECT_FALSE(cache.contains("/r/a.ts")) << row.name;
    EXPECT_EQ(cache.bytes(), 0u) << row.name;
  }
}

TEST(MemoryCache, KeepsOnlyReadsThatWereStableAndRacilyClean) {
  MemoryCache cache(kRoomy);
  cache.begin_run();
  IndexedFile unstable = indexed_with("unstable", status_of(1));
  unstable.read.reset();  // the status changed while the file was read, or it could not be read
  cache.store("/r/unstable.ts", unstable, Gathering{});
  cache.store("/r/racy.ts", indexed_with("racy", status_of(2), status_of(2).status_changed_ns + kSecond),
              Gathering{});
  cache.store("/r/clean.ts", indexed_with("clean", status_of(3)), Gathering{});
  EXPECT_FALSE(cache.contains("/r/unstable.ts"));
  EXPECT_FALSE(cache.contains("/r/racy.ts"));
  EXPECT_TRUE(cache.contains("/r/clean.ts"));
  EXPECT_EQ(cache.size(), 1u);

  MemoryCache off(0);
  off.begin_run();
  off.store("/r/clean.ts", indexed_with("clean", status_of(3)), Gathering{});
  EXPECT_EQ(off.size(), 0u);
}

TEST(MemoryCache, EntriesMadeWithoutReferenceDataDoNotServeReferences) {
  MemoryCache cache(kRoomy);
  cache.begin_run();
  cache.store("/r/declarations.ts", indexed_with("d", status_of(1)), Gathering{});
  IndexedFile with_uses = indexed_with("r", status_of(2));
  with_uses.uses.names = {name_id("r"), name_id("other")};
  cache.store("/r/references.ts", with_uses, Gathering{.uses = true});
  cache.begin_run();
  EXPECT_FALSE(cache.find("/r/declarations.ts", status_of(1), Gathering{.uses = true}).has_value());
  EXPECT_TRUE(cache.find("/r/declarations.ts", status_of(1), Gathering{}).has_value());
  // Each ranking gets what reading the file for it gives: uses only for References.
  std::optional<IndexedFile> references = cache.find("/r/references.ts", status_of(2), Gathering{.uses = true});
  ASSERT_TRUE(references.has_value());
  EXPECT_EQ(references->uses, with_uses.uses);
  std::optional<IndexedFile> declarations = cache.find("/r/references.ts", status_of(2), Gathering{});
  ASSERT_TRUE(declarations.has_value());
  EXPECT_EQ(declarations->symbols, with_uses.symbols);
  EXPECT_EQ(declarations->uses, FileUses{});
}

TEST(MemoryCache, EndOfRunDropsWhatTheRootsWalkNoLongerYielded) {
  MemoryCache cache(kRoomy);
  const char* paths[] = {"/r/a.ts", "/r/sub/b.ts", "/r/gone.ts", "/r-other/c.ts", "/rr.ts", "/s/d.ts", "/r"};
  cache.begin_run();
  for (std::uint64_t i = 0; i < std::size(paths); ++i) {
    cache.store(paths[i], indexed_with("f", status_of(i)), Gathering{});
  }
  ASSERT_EQ(cache.size(), std::size(paths));

  // A run of /r that walked a.ts and sub/b.ts only.
  cache.begin_run();
  EXPECT_TRUE(cache.find("/r/a.ts", status_of(0), Gathering{}).has_value());
  EXPECT_TRUE(cache.find("/r/sub/b.ts", status_of(1), Gathering{}).has_value());
  cache.end_run("/r", LanguageSelection::all());
  for (const char* kept : {"/r/a.ts", "/r/sub/b.ts", "/r-other/c.ts", "/rr.ts", "/s/d.ts"}) {
    EXPECT_TRUE(cache.contains(kept)) << kept;
  }
  EXPECT_FALSE(cache.contains("/r/gone.ts"));
  EXPECT_FALSE(cache.contains("/r"));  // a regular file once at the root's path

  // A run of the file system root walks everything; one that found nothing
  // keeps nothing.
  cache.begin_run();
  cache.end_run("/", LanguageSelection::all());
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
}

// A run that reads some languages says nothing of the files of the others:
// their entries stay for a later run that reads them.
TEST(MemoryCache, EndOfRunKeepsTheFilesOfLanguagesItDidNotRead) {
  MemoryCache cache(kRoomy);
  const char* paths[] = {"/r/a.ts", "/r/gone.ts", "/r/main.go", "/r/gone.go", "/r/list.h"};
  cache.begin_run();
  for (std::uint64_t i = 0; i < std::size(paths); ++i) {
    cache.store(paths[i], indexed_with("f", status_of(i)), Gathering{});
  }

  // A run of the first languages that walked a.ts.
  cache.begin_run();
  EXPECT_TRUE(cache.find("/r/a.ts", status_of(0), Gathering{}).has_value());
  cache.end_run("/r", LanguageSelection::first_languages());
  for (const char* kept : {"/r/a.ts", "/r/main.go", "/r/gone.go", "/r/list.h"}) {
    EXPECT_TRUE(cache.contains(kept)) << kept;
  }
  EXPECT_FALSE(cache.contains("/r/gone.ts"));

  // A run of Go that walked main.go; then one of C that walked nothing.
  cache.begin_run();
  EXPECT_TRUE(cache.find("/r/main.go", status_of(2), Gathering{}).has_value());
  cache.end_run("/r", *LanguageSelection::named("go"));
  EXPECT_TRUE(cache.contains("/r/main.go"));
  EXPECT_FALSE(cache.contains("/r/gone.go"));
  EXPECT_TRUE(cache.contains("/r/list.h"));
  cache.begin_run();
  cache.end_run("/r", *LanguageSelection::named("c"));
  EXPECT_FALSE(cache.contains("/r/list.h"));
  EXPECT_TRUE(cache.contains("/r/a.ts"));
  EXPECT_TRUE(cache.contains("/r/main.go"));
}

TEST(MemoryCache, EvictsTheLeastRecentlyRequestedRunsFirstAndNeverExceedsItsCap) {
  // Measure one entry, then leave room for five.
  std::uint64_t one_entry = 0;
  {
    MemoryCache probe(kRoomy);
    probe.begin_run();
    probe.store("/a/0.ts", indexed_with("f", status_of(0)), Gathering{});
    one_entry = probe.bytes();
  }
  ASSERT_GT(one_entry, sizeof(SymbolEntry));
  MemoryCache cache(5 * one_entry);

  auto store_run = [&](const std::string& root, int files) {
    cache.begin_run();
    for (int i = 0; i < files; ++i) {
      cache.store(root + "/" + std::to_string(i) + ".ts", indexed_with("f", status_of(i)), Gathering{});
    }
    cache.end_run(root, LanguageSelection::all());
  };
  store_run("/a", 2);
  store_run("/b", 2);
  // /a requested again: its entries are now more recent than /b's.
  cache.begin_run();
  EXPECT_TRUE(cache.find("/a/0.ts", status_of(0), Gathering{}).has_value());
  EXPECT_TRUE(cache.find("/a/1.ts", status_of(1), Gathering{}).has_value());
  cache.end_run("/a", LanguageSelection::all());

  store_run("/c", 2);
  EXPECT_TRUE(cache.contains("/a/0.ts"));
  EXPECT_TRUE(cache.contains("/a/1.ts"));
  EXPECT_EQ(cache.contains("/b/0.ts") + cache.contains("/b/1.ts"), 1);
  EXPECT_TRUE(cache.contains("/c/0.ts"));
  EXPECT_TRUE(cache.contains("/c/1.ts"));
  EXPECT_EQ(cache.bytes(), 5 * one_entry);

  // A run larger than the cap keeps what fits and evicts all older runs.
  store_run("/d", 8);
  EXPECT_EQ(cache.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(cache.contains("/d/" + std::to_string(i) + ".ts")) << i;
  EXPECT_EQ(cache.bytes(), 5 * one_entry);
}

TEST(MemoryCache, CountsEveryHeapBlockOfAnEntry) {
  // Names and signatures too long to live inside their strings add their
  // blocks; the count returns to zero when the entries go.
  MemoryCache cache(kRoomy);
  cache.begin_run();
  cache.store("/r/short.ts", indexed_with("s", status_of(1)), Gathering{});
  const std::uint64_t short_entry = cache.bytes();
  const std::string long_name(1000, 'n');
  cache.store("/r/long.ts", indexed_with(long_name, status_of(2)), Gathering{});
  // The name's block (1001 bytes) and the longer signature's.
  const std::uint64_t long_entry = cache.bytes() - short_entry;
  EXPECT_GE(long_entry, short_entry + 2 * 1000);
  // The lines kept of its uses: 1,000 names on a line each far apart, two
  // bytes a line and one for each name's length.
  IndexedFile with_lines = indexed_with("s", status_of(3));
  std::vector<std::uint32_t> starts(1001);
  std::vector<std::uint32_t> lines(1000);
  for (std::uint32_t i = 0; i < 1000; ++i) {
    with_lines.uses.names.push_back(i);
    starts[i + 1] = i + 1;
    lines[i] = 1000 + i;
  }
  with_lines.uses.lines = NameLines::from_lines(starts, lines, std::vector<LineStart>{LineStart{}});
  const Gathering uses{.uses = true};
  const std::uint64_t before_lines = cache.bytes();
  cache.store("/r/lines.ts", with_lines, uses);
  EXPECT_GE(cache.bytes() - before_lines, short_entry + 1000 * sizeof(NameId) + 3 * 1000);
  // Shared with what a lookup hands on, not copied.
  const std::optional<IndexedFile> found = cache.find("/r/lines.ts", status_of(3), uses);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->uses.lines.bytes().data(), with_lines.uses.lines.bytes().data());

  std::mt19937 random(7);
  for (int i = 0; i < 200; ++i) {
    const std::uint64_t inode = random() % 20;
    cache.store("/r/" + std::to_string(inode) + ".ts",
                indexed_with(std::string(random() % 40, 'x'), status_of(inode)), Gathering{});
  }
  cache.begin_run();
  cache.end_run("/r", LanguageSelection::all());
  EXPECT_EQ(cache.size(), 0u);
  EXPECT_EQ(cache.bytes(), 0u);
}

}  // namespace
}  // namespace brevlo
