#include "indexer/index_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "context_map/context_map_json.h"
#include "discovery/collect_files.h"
#include "indexer/build_context_map.h"
#include "support/source_tree.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

std::vector<NameId> names_of(const std::vector<std::string>& names) {
  std::vector<NameId> ids;
  for (const std::string& name : names) ids.push_back(name_id(name));
  keep_distinct(ids);
  return ids;
}

TEST(IndexFiles, KeepsFilesWithSymbolsOnly) {
  testing::TempTree tree;
  tree.write("r/a.ts", "function alpha() {}\n");
  tree.write("r/empty.ts", "");
  tree.write("r/plain.ts", "let x = 1;\n");
  tree.write("r/bad.py", "def f():\n    pass\n# \xFF\n");
  tree.write("r/notes.txt", "function alpha() {}\n");
  tree.write("r/b\\c.rs", "fn beta() {}\n");
  tree.write("r/nam\xFF.py", "def gamma():\n    pass\n");
  tree.fifo("r/pipe.ts");
  std::string root = tree.path("r");
  std::vector<WalkedFile> paths = collect_files(root, GitUserEnvironment{});
  EXPECT_EQ(paths.size(), 7u);  // the FIFO is not a regular file
  // A path that turned into a FIFO after the walk is passed over, not waited on.
  paths.push_back(WalkedFile{tree.path("r/pipe.ts"), std::nullopt});
  std::vector<FileEntry> entries = index_files(root, paths).files;
  std::vector<std::string> names;
  for (const FileEntry& entry : entries) {
    names.push_back(entry.path);
    EXPECT_FALSE(entry.symbols.empty());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.ts", "b/c.rs", "nam\xEF\xBF\xBD.py"}));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].symbols[0].name, "alpha");
}

// The map text `map --json` gives for `root` under `budget` tokens.
std::string map_text(const std::string& root, std::uint64_t budget, unsigned threads) {
  Result<FittedMap> fitted = build_context_map(root, budget, {}, IndexOptions{.threads = threads});
  EXPECT_TRUE(fitted.ok());
  if (!fitted) return "";
  Result<std::string> text = serialize_context_map(fitted->map);
  EXPECT_TRUE(text.ok());
  return text ? *text : "";
}

TEST(IndexFiles, EveryThreadCountGivesTheOneThreadMap) {
  testing::TempTree tree;
  testing::write_mixed_sources(tree, "r");
  const std::uint64_t kEverything = std::uint64_t{1} << 62;
  struct Row {
    std::string root;
    std::uint64_t budget;
  };
  for (const Row& row : std::vector<Row>{{"r", 5},  // the cap raised to the smallest map
                                         {"r", 10},  // the root shortened
                                         {"r", 700},
                                         {"r", 32000},
                                         {"r", kEverything},
                                         {"r/src", kEverything},
                                         {"r/big.d.ts", 300}}) {
    const std::string one = map_text(tree.path(row.root), row.budget, 1);
    for (unsigned threads : {2u, 3u, 8u, 0u}) {
      SCOPED_TRACE(row.root + " budget " + std::to_string(row.budget) + " threads " + std::to_string(threads));
      EXPECT_EQ(map_text(tree.path(row.root), row.budget, threads), one);
    }
  }
  // The table is only worth something if the maps hold the tree.
  EXPECT_NE(map_text(tree.path("r"), kEverything, 1).find("\"Decl1999\""), std::string::npos);
}

// Records the progress a run reports and fails on overlapping calls.
class ProgressLog : public IndexProgress {
 public:
  void collected(std::uint64_t files) override {
    enter();
    collected_.push_back(files);
    leave();
  }
  void indexed(std::uint64_t files, std::uint64_t bytes) override {
    enter();
    if (!indexed_.empty()) {
      EXPECT_GT(files, indexed_.back().first);
      EXPECT_GE(bytes, indexed_.back().second);
    }
    indexed_.emplace_back(files, bytes);
    if (on_indexed_) on_indexed_(files);
    leave();
  }
  std::function<void(std::uint64_t)> on_indexed_;
  std::vector<std::uint64_t> collected_;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> indexed_;

 private:
  void enter() {
    EXPECT_FALSE(busy_.exchange(true)) << "progress calls overlap";
    // Long enough for an overlapping call to show.
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  void leave() { busy_ = false; }
  std::atomic<bool> busy_{false};
};

TEST(IndexFiles, ProgressAndThePoolByThreadCount) {
  testing::TempTree tree;
  testing::write_mixed_sources(tree, "r");
  const std::string root = tree.path("r");
  const std::vector<WalkedFile> files = collect_files(root, GitUserEnvironment{}, is_recognised_file);
  std::uint64_t recognised = 0;
  std::uint64_t total_bytes = 0;
  for (const WalkedFile& file : files) {
    if (!is_recognised_file(file.path)) continue;
    ++recognised;
    total_bytes += file.status->size;
  }
  struct Row {
    unsigned threads;
    std::size_t workers;  // of the pool; 0 when the calling thread indexed alone
  };
  for (const Row& row : std::vector<Row>{{1, 0}, {2, 2}, {8, 8}, {1024, recognised}}) {
    SCOPED_TRACE("threads " + std::to_string(row.threads));
    ProgressLog progress;
    const PoolCounters counters =
        index_files(root, files, Gathering{}, IndexOptions{.threads = row.threads, .progress = &progress}).pool;
    EXPECT_EQ(progress.collected_, std::vector<std::uint64_t>{recognised});
    ASSERT_EQ(progress.indexed_.size(), recognised);
    EXPECT_EQ(progress.indexed_.back(), std::make_pair(recognised, total_bytes));
    EXPECT_EQ(counters.busy.size(), row.workers);
    std::size_t items = 0;
    for (std::size_t ran : counters.items) items += ran;
    EXPECT_EQ(items, row.workers == 0 ? 0 : recognised);
  }
}

// Files that vanish, turn into something else or change between the walk and
// their read, while other workers run: each thread count sees what one
// thread sees.
TEST(IndexFiles, FilesChangedDuringTheRun) {
  struct Change {
    std::string name;
    std::function<void(const testing::TempTree&, const std::string&)> apply;
    std::string symbol;  // left in the map after the change; empty: the file is gone from it
  };
  const std::vector<Change> changes = {
      {"deleted", [](const auto& tree, const auto& path) { std::filesystem::remove(tree.path(path)); }, ""},
      {"replaced by a FIFO",
       [](const auto& tree, const auto& path) {
         std::filesystem::remove(tree.path(path));
         tree.fifo(path);
       },
       ""},
      {"replaced by a directory",
       [](const auto& tree, const auto& path) {
         std::filesystem::remove(tree.path(path));
         tree.make_directory(path);
       },
       ""},
      {"rewritten as text that is not UTF-8",
       [](const auto& tree, const auto& path) { tree.write(path, "function notUtf8() {}\n// \xC0\n"); }, ""},
      {"rewritten, larger", [](const auto& tree, const auto& path) {
         tree.write(path, "function grown() {}\n" + std::string(100000, '\n'));
       }, "grown"},
  };
  for (const Change& change : changes) {
    std::string one;
    for (unsigned threads : {1u, 2u, 3u, 8u}) {
      SCOPED_TRACE(change.name + ", threads " + std::to_string(threads));
      testing::TempTree tree;
      // Eight large files come first in the walk and by size: they are the
      // only ones a pool of up to eight has taken when the first finishes.
      for (int n = 0; n < 8; ++n) {
        tree.write("r/a" + std::to_string(n) + ".ts", "function big" + std::to_string(n) + "() {}\n" +
                                                          std::string(30000 + 1000 * n, '\n'));
      }
      for (int n = 0; n < 20; ++n) tree.write("r/m" + std::to_string(n) + ".py", "def small():\n    pass\n");
      tree.write("r/z.ts", "function original() {}\n");
      const std::string root = tree.path("r");
      const std::vector<WalkedFile> files = collect_files(root, GitUserEnvironment{}, is_recognised_file);
      ProgressLog progress;
      progress.on_indexed_ = [&](std::uint64_t done) {
        if (done == 1) change.apply(tree, "r/z.ts");
      };
      std::vector<FileEntry> entries =
          index_files(root, files, Gathering{}, IndexOptions{.threads = threads, .progress = &progress}).files;
      std::string listed;
      for (const FileEntry& entry : entries) {
        listed += entry.path + ":";
        for (const SymbolEntry& symbol : entry.symbols) listed += symbol.name + ",";
        listed += "\n";
      }
      EXPECT_NE(listed.find("a7.ts:big7,"), std::string::npos);
      EXPECT_EQ(listed.find("original"), std::string::npos);
      if (change.symbol.empty()) {
        EXPECT_EQ(listed.find("z.ts"), std::string::npos);
      } else {
        EXPECT_NE(listed.find("z.ts:" + change.symbol + ","), std::string::npos);
      }
      if (threads == 1) one = listed;
      EXPECT_EQ(listed, one);
    }
  }
}

// The uses travel beside the entries only for the ranking by references, the
// same from one thread or several; files that declare nothing still count.
TEST(IndexFiles, CarriesUsesForTheReferencesRanking) {
  testing::TempTree tree;
  tree.write("r/a.ts", "function alpha() { return beta(); }\n");
  tree.write("r/b.py", "def beta():\n    pass\n");
  tree.write("r/c.ts", "alpha(); gamma;\n");
  tree.write("r/d.ts", "");
  const std::string root = tree.path("r");
  const std::vector<WalkedFile> paths = collect_files(root, GitUserEnvironment{});

  const IndexedTree by_declarations = index_files(root, paths, Gathering{}, IndexOptions{.threads = 1});
  EXPECT_EQ(by_declarations.files.size(), 2u);
  EXPECT_TRUE(by_declarations.uses.empty());
  EXPECT_TRUE(by_declarations.other_uses.empty());

  const IndexedTree one = index_files(root, paths, Gathering{.uses = true}, IndexOptions{.threads = 1});
  ASSERT_EQ(one.files.size(), 2u);
  ASSERT_EQ(one.uses.size(), 2u);
  EXPECT_EQ(one.uses[0].names, names_of({"alpha", "beta"}));
  EXPECT_EQ(one.uses[1].names, names_of({"beta"}));
  ASSERT_EQ(one.other_uses.size(), 1u);  // c.ts; the empty d.ts uses nothing
  EXPECT_EQ(one.other_uses[0].names, names_of({"alpha", "gamma"}));

  const IndexedTree pooled = index_files(root, paths, Gathering{.uses = true}, IndexOptions{.threads = 3});
  EXPECT_EQ(pooled.files, one.files);
  EXPECT_EQ(pooled.uses, one.uses);
  EXPECT_EQ(pooled.other_uses, one.other_uses);
}

// Without a cache, several threads start on the files while the walk goes
// on: the tree, its uses and the progress reports are those of one thread.
TEST(Discover, IndexingDuringTheWalkGivesOneThreadsTree) {
  testing::TempTree tree;
  testing::write_mixed_sources(tree, "r");
  tree.write("r/deep/er/still/x.py", "def deep_function():\n    return helper_name\n");
  tree.write("r/only_uses.ts", "consume(usedName);\n");
  tree.write("r/latin1.ts", std::string("const caf\xe9 = 1;\n"));
  tree.write("r/ignored/.ignore", "*.ts\n");
  tree.write("r/ignored/hidden.ts", "class Hidden {}\n");
  const Gathering uses{.uses = true};
  Result<Discovery> one = discover(tree.path("r"), uses, IndexOptions{.threads = 1});
  ASSERT_TRUE(one.ok());
  ASSERT_GT(one->indexed.files.size(), 40u);
  // The tree holds each kind of file the run treats apart.
  EXPECT_NE(std::find(one->indexed.other_paths.begin(), one->indexed.other_paths.end(), "only_uses.ts"),
            one->indexed.other_paths.end());
  for (const FileEntry& file : one->indexed.files) EXPECT_NE(file.path, "ignored/hidden.ts");
  for (unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    ProgressLog progress;
    Result<Discovery> several = discover(tree.path("r"), uses, IndexOptions{.threads = threads, .progress = &progress});
    ASSERT_TRUE(several.ok());
    EXPECT_EQ(several->scanned_files, one->scanned_files);
    EXPECT_EQ(several->indexed.files, one->indexed.files);
    EXPECT_EQ(several->indexed.uses, one->indexed.uses);
    EXPECT_EQ(several->indexed.other_uses, one->indexed.other_uses);
    EXPECT_EQ(several->indexed.other_paths, one->indexed.other_paths);
    // Every file reported, one at a time (ProgressLog checks each count grows).
    ASSERT_EQ(progress.collected_.size(), 1u);
    EXPECT_EQ(progress.indexed_.size(), progress.collected_[0]);
  }
}

TEST(Discover, ARootThatIsAFile) {
  testing::TempTree tree;
  tree.write("r/.ignore", "*\n");
  tree.write("r/a.ts", "class A {}\n");
  Result<Discovery> discovery = discover(tree.path("r/a.ts"));
  ASSERT_TRUE(discovery.ok());
  EXPECT_EQ(discovery->resolved_root, tree.path("r/a.ts"));
  EXPECT_EQ(discovery->scanned_files, 1u);
  ASSERT_EQ(discovery->indexed.files.size(), 1u);
  EXPECT_EQ(discovery->indexed.files[0].path, "");
}

TEST(Discover, CountsEveryScannedFileAndFailsOnAMissingRoot) {
  testing::TempTree tree;
  tree.write("r/.hidden.js", "const f = () => 1;\n");
  tree.write("r/.git/config", "");
  tree.write("r/.git/hook.ts", "");
  tree.write("r/readme.md", "# x\n");
  Result<Discovery> discovery = discover(tree.path("r"));
  ASSERT_TRUE(discovery.ok());
  EXPECT_EQ(discovery->scanned_files, 4u);
  ASSERT_EQ(discovery->indexed.files.size(), 1u);
  EXPECT_EQ(discovery->indexed.files[0].path, ".hidden.js");

  Result<Discovery> missing = discover(tree.path("missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "failed to resolve root path: " + tree.path("missing"));
}

}  // namespace
}  // namespace brevlo
