// Indexing runs with the cache on disk: each run's tree equals the tree of a
// run without a cache, and the runs after the first find what they should
// where they should (by status, by content, or in the memory tier in front).
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cache/disk_cache.h"
#include "cache/memory_cache.h"
#include "cache/racily_clean.h"
#include "cache/tiered_cache.h"
#include "discovery/collect_files.h"
#include "indexer/index_files.h"
#include "support/source_tree.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using testing::TempTree;

// Counts what a run asks of the cache it wraps and what that cache answers.
class CountingCache final : public ExtractionCache {
 public:
  explicit CountingCache(ExtractionCache& inner) : inner_(inner) {}

  void begin_run() override {
    found = 0, found_by_content = 0, content_lookups = 0, stored = 0;
    inner_.begin_run();
  }
  std::optional<IndexedFile> find(const std::string& path, const FileStatus& walked,
                                  const Gathering& gathering) override {
    std::optional<IndexedFile> result = inner_.find(path, walked, gathering);
    if (result) ++found;
    return result;
  }
  std::optional<IndexedFile> find_content(const std::string& path, const ContentHash& content,
                                          const Gathering& gathering) override {
    std::optional<IndexedFile> result = inner_.find_content(path, content, gathering);
    ++content_lookups;
    if (result) ++found_by_content;
    return result;
  }
  void store(const std::string& path, const IndexedFile& indexed, const Gathering& gathering) override {
    ++stored;
    inner_.store(path, indexed, gathering);
  }
  void end_run(const std::string& resolved_root, const LanguageSelection& read) override {
    inner_.end_run(resolved_root, read);
  }
  void found_in_front(const std::string& path) override { inner_.found_in_front(path); }

  int found = 0;
  std::atomic<int> found_by_content = 0;
  std::atomic<int> content_lookups = 0;
  int stored = 0;

 private:
  ExtractionCache& inner_;
};

std::unique_ptr<DiskCache> open_cache(const std::string& folder) {
  Result<std::unique_ptr<DiskCache>> cache = DiskCache::open(folder, std::uint64_t{1} << 30);
  EXPECT_TRUE(cache && *cache);
  return cache ? std::move(*cache) : nullptr;
}

IndexedTree index(const std::string& root, const Gathering& gathering, ExtractionCache* cache, unsigned threads,
                  const HandedOn& handed = {}) {
  const std::vector<WalkedFile> files = collect_files(root, GitUserEnvironment{}, is_recognised_file);
  return index_files(root, files, gathering, IndexOptions{.threads = threads, .cache = cache, .handed = handed});
}

void expect_same_tree(const IndexedTree& got, const IndexedTree& expected) {
  EXPECT_EQ(got.files, expected.files);
  EXPECT_EQ(got.uses, expected.uses);
  EXPECT_EQ(got.other_uses, expected.other_uses);
}

std::size_t recognised_count(const std::string& root) {
  std::size_t count = 0;
  for (const WalkedFile& file : collect_files(root, GitUserEnvironment{}, is_recognised_file)) count += is_recognised_file(file.path);
  return count;
}

void let_age() {
  std::this_thread::sleep_for(std::chrono::nanoseconds(kTimestampGranularityNs) + std::chrono::milliseconds(100));
}

// Each run opens the folder anew, as a new process does.
TEST(DiskCacheRun, ASecondProcessFindsEveryFileByItsStatus) {
  struct Row {
    const char* name;
    Gathering first;
    Gathering second;
    unsigned threads;
    bool second_reads;  // an entry without uses cannot serve uses
  };
  const Row rows[] = {
      {"declarations, one thread", {}, {}, 1, false},
      {"declarations, three threads", {}, {}, 3, false},
      {"uses, three threads", {.uses = true}, {.uses = true}, 3, false},
      {"declarations after uses", {.uses = true}, {}, 2, false},
      {"uses after declarations", {}, {.uses = true}, 2, true},
  };
  TempTree tree;
  testing::write_mixed_sources(tree, "src");
  // A file too large for the tools to parse when asked, which keeps the
  // lines of its uses.
  std::string bundle;
  for (int i = 0; bundle.size() <= kUseParseBound; ++i) {
    // Appended piece by piece: g++ 12 takes a string made by `+` from a
    // literal for an overlapping copy.
    bundle += 'f';
    bundle += std::to_string(i);
    bundle += "(a, b);\n";
  }
  tree.write("src/bundle.js", bundle);
  let_age();
  const std::string root = tree.path("src");
  const std::size_t recognised = recognised_count(root);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string folder = tree.path(std::string("cache-") + row.name);
    {
      std::unique_ptr<DiskCache> disk = open_cache(folder);
      CountingCache counting(*disk);
      const IndexedTree first = index(root, row.first, &counting, row.threads);
      expect_same_tree(first, index(root, row.first, nullptr, 1));
      const auto keeps_lines = [](const FileUses& uses) { return uses.lines.kept(); };
      EXPECT_EQ(std::count_if(first.other_uses.begin(), first.other_uses.end(), keeps_lines), row.first.uses ? 1 : 0);
      EXPECT_EQ(counting.found, 0);
      EXPECT_EQ(counting.stored, static_cast<int>(recognised));
    }
    std::unique_ptr<DiskCache> disk = open_cache(folder);
    CountingCache counting(*disk);
    expect_same_tree(index(root, row.second, &counting, row.threads), index(root, row.second, nullptr, 1));
    if (row.second_reads) {
      EXPECT_EQ(counting.found, 0);
      EXPECT_EQ(counting.found_by_content, 0);
    } else {
      // The file that is not UTF-8 was read whole and kept too.
      EXPECT_EQ(counting.found, static_cast<int>(recognised));
      EXPECT_EQ(counting.content_lookups, 0);
    }
  }
}

// A copy of a tree elsewhere (another clone or worktree) has other paths but
// the same texts: its first run reads every file and finds it by content.
TEST(DiskCacheRun, ACopyOfATreeFindsEveryFileByContent) {
  TempTree tree;
  testing::write_mixed_sources(tree, "one");
  testing::write_mixed_sources(tree, "two");
  let_age();
  const std::string folder = tree.path("cache");
  for (unsigned threads : {1u, 3u}) {
    SCOPED_TRACE(threads);
    std::filesystem::remove_all(folder);
    {
      std::unique_ptr<DiskCache> disk = open_cache(folder);
      index(tree.path("one"), {}, disk.get(), threads);
    }
    std::unique_ptr<DiskCache> disk = open_cache(folder);
    CountingCache counting(*disk);
    expect_same_tree(index(tree.path("two"), {}, &counting, threads), index(tree.path("two"), {}, nullptr, 1));
    EXPECT_EQ(counting.found, 0);
    EXPECT_EQ(counting.found_by_content, static_cast<int>(recognised_count(tree.path("two"))));
  }
}

// A text changed since the last run is parsed again, and a text changed back
// to one seen before is found by content.
TEST(DiskCacheRun, ChangedTextsAreParsedAndOldTextsFoundAgain) {
  TempTree tree;
  tree.write("src/a.ts", "function alpha() {}\n");
  tree.write("src/b.ts", "function bravo() {}\n");
  let_age();
  const std::string root = tree.path("src");
  const std::string folder = tree.path("cache");
  std::unique_ptr<DiskCache> disk = open_cache(folder);
  CountingCache counting(*disk);
  index(root, {}, &counting, 1);

  tree.write("src/a.ts", "function alphz() {}\n");
  expect_same_tree(index(root, {}, &counting, 1), index(root, {}, nullptr, 1));
  EXPECT_EQ(counting.found, 1);
  EXPECT_EQ(counting.content_lookups, 1);
  EXPECT_EQ(counting.found_by_content, 0);

  tree.write("src/a.ts", "function alpha() {}\n");
  expect_same_tree(index(root, {}, &counting, 1), index(root, {}, nullptr, 1));
  EXPECT_EQ(counting.found, 1);
  EXPECT_EQ(counting.found_by_content, 1);
}

// A new server: its first request finds every file on disk, the next ones in
// memory; a file the memory tier found stays in the disk's index.
TEST(DiskCacheRun, ANewServerStartsFromDiskThenAnswersFromMemory) {
  TempTree tree;
  testing::write_mixed_sources(tree, "src");
  let_age();
  const std::string root = tree.path("src");
  const std::string folder = tree.path("cache");
  const std::size_t recognised = recognised_count(root);
  {
    std::unique_ptr<DiskCache> disk = open_cache(folder);
    index(root, {}, disk.get(), 2);
  }
  std::unique_ptr<DiskCache> disk = open_cache(folder);
  CountingCache counting_disk(*disk);
  MemoryCache memory(std::uint64_t{1} << 30);
  TieredCache tiers(memory, counting_disk);
  expect_same_tree(index(root, {}, &tiers, 2), index(root, {}, nullptr, 1));
  EXPECT_EQ(counting_disk.found, static_cast<int>(recognised));
  EXPECT_EQ(memory.size(), recognised);

  expect_same_tree(index(root, {}, &tiers, 2), index(root, {}, nullptr, 1));
  EXPECT_EQ(counting_disk.found, 0);

  // The disk's index still holds every file: a third process finds them all.
  std::unique_ptr<DiskCache> third = open_cache(folder);
  CountingCache counting_third(*third);
  index(root, {}, &counting_third, 2);
  EXPECT_EQ(counting_third.found, static_cast<int>(recognised));
}

// `got` is `expected` with each signature cut to no fewer than `bytes`.
void expect_cut_signatures(IndexedTree got, const IndexedTree& expected, std::uint64_t bytes) {
  ASSERT_EQ(got.files.size(), expected.files.size());
  for (std::size_t f = 0; f < got.files.size(); ++f) {
    ASSERT_EQ(got.files[f].symbols.size(), expected.files[f].symbols.size());
    for (std::size_t s = 0; s < got.files[f].symbols.size(); ++s) {
      std::optional<std::string>& cut = got.files[f].symbols[s].signature;
      const std::optional<std::string>& whole = expected.files[f].symbols[s].signature;
      ASSERT_EQ(cut.has_value(), whole.has_value());
      if (!cut) continue;
      EXPECT_TRUE(whole->starts_with(*cut) && cut->size() >= std::min<std::uint64_t>(bytes, whole->size())) << *whole;
      cut = whole;
    }
  }
  expect_same_tree(got, expected);
}

// A map's runs hand on no extents and only the first bytes of a signature:
// they get no extents, whether they read the files or find them in either
// tier, and signatures no shorter; both tiers keep what they hold whole for
// the runs that ask for it.
TEST(DiskCacheRun, RunsHandingOnLessLeaveTheRestInTheCache) {
  TempTree tree;
  testing::write_mixed_sources(tree, "src");
  let_age();
  const std::string root = tree.path("src");
  const IndexedTree expected = index(root, {.uses = true}, nullptr, 1);
  ASSERT_FALSE(expected.extents.empty());
  std::unique_ptr<DiskCache> disk = open_cache(tree.path("cache"));
  for (const char* step : {"read", "found in memory", "found on disk"}) {
    SCOPED_TRACE(step);
    MemoryCache memory(std::uint64_t{1} << 30);
    TieredCache tiers(memory, *disk);
    if (std::string_view(step) == "found in memory") index(root, {.uses = true}, &tiers, 2);
    const HandedOn map{.extents = false, .signature_bytes = 6};
    const IndexedTree without = index(root, {.uses = true}, &tiers, 2, map);
    expect_cut_signatures(without, expected, map.signature_bytes);
    EXPECT_TRUE(without.extents.empty());
    const IndexedTree with = index(root, {.uses = true}, &tiers, 2);
    expect_same_tree(with, expected);
    EXPECT_EQ(with.extents, expected.extents);
  }
}

}  // namespace
}  // namespace brevlo
