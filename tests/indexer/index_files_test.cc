#include "indexer/index_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/collect_files.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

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
  std::vector<FileEntry> entries = index_files(root, paths);
  std::vector<std::string> names;
  for (const FileEntry& entry : entries) {
    names.push_back(entry.path);
    EXPECT_FALSE(entry.symbols.empty());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"a.ts", "b/c.rs", "nam\xEF\xBF\xBD.py"}));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].symbols[0].name, "alpha");
}

TEST(Discover, ARootThatIsAFile) {
  testing::TempTree tree;
  tree.write("r/.ignore", "*\n");
  tree.write("r/a.ts", "class A {}\n");
  Result<Discovery> discovery = discover(tree.path("r/a.ts"));
  ASSERT_TRUE(discovery.ok());
  EXPECT_EQ(discovery->resolved_root, tree.path("r/a.ts"));
  EXPECT_EQ(discovery->scanned_files, 1u);
  ASSERT_EQ(discovery->files.size(), 1u);
  EXPECT_EQ(discovery->files[0].path, "");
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
  ASSERT_EQ(discovery->files.size(), 1u);
  EXPECT_EQ(discovery->files[0].path, ".hidden.js");

  Result<Discovery> missing = discover(tree.path("missing"));
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "failed to resolve root path: " + tree.path("missing"));
}

}  // namespace
}  // namespace brevlo
