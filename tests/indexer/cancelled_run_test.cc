// Runs cancelled before, during the walk and during the indexing: each fails
// with "cancelled", the cache keeps only files read whole, and the next run
// over that cache gives the map a fresh run gives.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cache/memory_cache.h"
#include "cache/racily_clean.h"
#include "common/cancellation.h"
#include "context_map/context_map_json.h"
#include "indexer/build_context_map.h"
#include "indexer/index_options.h"
#include "support/source_tree.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

// Raises the flag at a given point of the run: the n-th walk report, or once
// n or more files are indexed.
class CancelAt : public IndexProgress {
 public:
  CancelAt(CancellationFlag& flag, std::uint64_t walk_reports, std::uint64_t indexed_files)
      : flag_(flag), walk_reports_(walk_reports), indexed_files_(indexed_files) {}

  void walked(std::uint64_t) override {
    if (++reports_ == walk_reports_) flag_.raise();
  }
  void collected(std::uint64_t) override { collected_ = true; }
  void indexed(std::uint64_t files, std::uint64_t) override {
    indexed_ = files;
    // Reports may come several files at a time (those indexed during the walk).
    if (indexed_files_ != 0 && files >= indexed_files_) flag_.raise();
  }

  bool collected_ = false;
  std::uint64_t indexed_ = 0;

 private:
  CancellationFlag& flag_;
  std::uint64_t walk_reports_;
  std::uint64_t indexed_files_;
  std::uint64_t reports_ = 0;
};

std::string text_of(const Result<FittedMap>& fitted) {
  EXPECT_TRUE(fitted.ok());
  if (!fitted) return "";
  return *serialize_context_map(fitted->map);
}

// Where a row of the tables below raises the flag, and whether the run
// gets as far as indexing.
struct Row {
  const char* name;
  bool raised_before;
  std::uint64_t walk_reports;   // raise at this walk report; 0 never
  std::uint64_t indexed_files;  // raise once this many files are indexed; 0 never
  bool reaches_indexing;
};

TEST(CancelledRun, StopsEarlyAndKeepsOnlyExactCacheEntries) {
  testing::TempTree tree;
  testing::write_mixed_sources(tree, "r");
  const std::string root = tree.path("r");
  const std::uint64_t kEverything = std::uint64_t{1} << 62;
  const std::string fresh = text_of(build_context_map(root, kEverything));
  // The cache keeps only files whose times lie further back than the
  // timestamp granularity; let the fixture's age past it.
  std::this_thread::sleep_for(std::chrono::nanoseconds(kTimestampGranularityNs) + std::chrono::milliseconds(100));

  const Row rows[] = {
      {"before the run", true, 0, 0, false},
      {"at the walk's first directory", false, 1, 0, false},
      {"after the first file indexed", false, 0, 1, true},
      {"after five files indexed", false, 0, 5, true},
  };
  for (const Row& row : rows) {
    for (unsigned threads : {1u, 3u}) {
      SCOPED_TRACE(std::string(row.name) + ", threads " + std::to_string(threads));
      MemoryCache cache(std::uint64_t{1} << 30);
      CancellationFlag flag;
      if (row.raised_before) flag.raise();
      CancelAt progress(flag, row.walk_reports, row.indexed_files);
      IndexOptions options{.threads = threads, .progress = &progress, .cache = &cache, .cancellation = &flag};
      Result<FittedMap> cancelled = build_context_map(root, kEverything, {}, options);
      ASSERT_FALSE(cancelled.ok());
      EXPECT_EQ(cancelled.error().message, "cancelled");
      EXPECT_EQ(progress.collected_, row.reaches_indexing);
      if (!row.reaches_indexing) {
        EXPECT_EQ(cache.size(), 0u);
      } else {
        // The files read whole before the flag rose, and at most one more
        // per other worker that was inside a file when it rose.
        EXPECT_GE(cache.size(), row.indexed_files);
        EXPECT_LE(cache.size(), row.indexed_files + threads - 1);
        EXPECT_EQ(progress.indexed_, cache.size());
      }
      // The next run, not cancelled, over what the cancelled one kept.
      EXPECT_EQ(text_of(build_context_map(root, kEverything, {}, IndexOptions{.threads = threads, .cache = &cache})),
                fresh);
    }
  }
  // The table means something only if the tree takes many files.
  EXPECT_NE(fresh.find("\"Decl1999\""), std::string::npos);
}

// Without a cache, several threads index while the walk goes on: a flag
// raised at any point still ends the run, with every worker joined.
TEST(CancelledRun, WithoutACacheOnEveryThreadCount) {
  testing::TempTree tree;
  testing::write_mixed_sources(tree, "r");
  const std::string root = tree.path("r");
  const Row rows[] = {
      {"before the run", true, 0, 0, false},
      {"at the walk's first directory", false, 1, 0, false},
      {"at the walk's third directory", false, 3, 0, false},
      {"after the first file indexed", false, 0, 1, true},
      {"after five files indexed", false, 0, 5, true},
  };
  for (const Row& row : rows) {
    for (unsigned threads : {1u, 2u, 3u}) {
      SCOPED_TRACE(std::string(row.name) + ", threads " + std::to_string(threads));
      CancellationFlag flag;
      if (row.raised_before) flag.raise();
      CancelAt progress(flag, row.walk_reports, row.indexed_files);
      IndexOptions options{.threads = threads, .progress = &progress, .cancellation = &flag};
      Result<FittedMap> cancelled = build_context_map(root, std::uint64_t{1} << 62, {}, options);
      ASSERT_FALSE(cancelled.ok());
      EXPECT_EQ(cancelled.error().message, "cancelled");
      EXPECT_EQ(progress.collected_, row.reaches_indexing);
    }
  }
}

}  // namespace
}  // namespace brevlo
