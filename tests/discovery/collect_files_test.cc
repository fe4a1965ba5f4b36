/*
 * Checks how a root path is resolved and how its failures are worded, how an entry's path is shown
 * relative to the root, and in what order collected files come. The tests of resolve_root build a
 * temporary tree and step into it with WorkingDirectory, because relative paths depend on the
 * directory of the whole process.
 */
#include "discovery/collect_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "discovery/root.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

// Changes the working directory for the scope of a test.
class WorkingDirectory {
 public:
  // The old directory is read in the initializer list, before the body's chdir replaces it.
  explicit WorkingDirectory(const std::string& path) : previous_(::get_current_dir_name()) {
    EXPECT_EQ(::chdir(path.c_str()), 0);
  }
  ~WorkingDirectory() {
    EXPECT_EQ(::chdir(previous_), 0);
    ::free(previous_);
  }

 private:
  // Owned; get_current_dir_name allocates it with malloc, so it goes back through free, after the
  // last chdir that needs it.
  char* previous_;
};

TEST(ResolveRoot, FailsOnAMissingPathWithTheRootAsGiven) {
  testing::TempTree tree;
  // Declared after the tree and so destroyed before it: the process steps out of the folder first.
  WorkingDirectory in(tree.root());
  Result<std::string> resolved = resolve_root("no/such/dir/..");
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error().message, "failed to resolve root path: no/such/dir/..");
  ASSERT_NE(resolved.error().cause, nullptr);
  EXPECT_EQ(resolved.error().cause->message, os_error(ENOENT).message);

  // A NUL would cut the path short where the system reads it, and "." would
  // be mapped in place of the path asked for.
  const std::string with_nul = std::string(".", 1) + '\0' + "/missing";
  resolved = resolve_root(with_nul);
  ASSERT_FALSE(resolved.ok());
  EXPECT_EQ(resolved.error().message, "failed to resolve root path: " + with_nul);
}

TEST(ResolveRoot, QuotesAPathThatIsNotUtf8AsText) {
  testing::TempTree tree;
  WorkingDirectory in(tree.root());
  const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD
  // The literal is split after \xFF because a hex escape takes in the hex digits that follow, and
  // the "a" of "alid" is one. None of these names is created in the tree, so each fails and shows
  // its message.
  struct Case {
    std::string given;
    std::string shown;
  } cases[] = {
      {"inv\xFF" "alid", "inv" + kReplacement + "alid"},
      {"euro\xE2\x82", "euro" + kReplacement},                     // truncated at the end: one U+FFFD
      {"euro\xE2\x82/x", "euro" + kReplacement + "/x"},            // truncated inside
      {"\xC0\xAF\xFE", kReplacement + kReplacement + kReplacement},  // no maximal subpart longer than a byte
      {"caf\xC3\xA9/missing", "caf\xC3\xA9/missing"},              // valid UTF-8 stays as given
  };
  for (const Case& c : cases) {
    Result<std::string> resolved = resolve_root(c.given);
    ASSERT_FALSE(resolved.ok()) << c.shown;
    EXPECT_EQ(resolved.error().message, "failed to resolve root path: " + c.shown);
  }
}

TEST(ResolveRoot, ResolvesRelativePathsAndLinks) {
  testing::TempTree tree;
  tree.write("real/sub/a.ts");
  tree.symlink("real", "link");
  WorkingDirectory in(tree.path("real/sub"));
  // From real/sub, "../../link/sub/" climbs to the top, goes through the link into real and ends
  // at real/sub, without the link's name or the last slash. A root may also be a plain file.
  struct Case {
    std::string given;
    std::string expected;
  } cases[] = {
      {".", tree.path("real/sub")},
      {"..", tree.path("real")},
      {"../../link/sub/", tree.path("real/sub")},
      {tree.path("link"), tree.path("real")},
      {"a.ts", tree.path("real/sub/a.ts")},
  };
  for (const Case& c : cases) {
    Result<std::string> resolved = resolve_root(c.given);
    ASSERT_TRUE(resolved.ok()) << c.given;
    EXPECT_EQ(*resolved, c.expected) << c.given;
  }
}

TEST(RelativeEntryPath, RemovesTheRootComponentWise) {
  // A root that is not UTF-8 is still removed, and backslashes in what remains become slashes:
  // /r\xFE/x\y\z gives x/y/z.
  struct Case {
    std::string root;
    std::string path;
    std::string expected;
  } cases[] = {
      {"/r", "/r/a/b.ts", "a/b.ts"},
      {"/r", "/r", ""},
      {"/", "/a/b.ts", "a/b.ts"},
      {"/r", "/rx/a.ts", "/rx/a.ts"},  // not below the root: kept whole
      {"/r", "/r/a\\b.ts", "a/b.ts"},
      {"/r", "/r/bad\xFF.ts", "bad\xEF\xBF\xBD.ts"},
      {"/r\xFE", "/r\xFE/x\\y\\z", "x/y/z"},
  };
  for (const Case& c : cases) EXPECT_EQ(relative_entry_path(c.root, c.path), c.expected) << c.path;
}

TEST(CollectFiles, SortsComponentByComponent) {
  testing::TempTree tree;
  for (const char* file : {"a-b", "a/a", "a.ts", "a0/c", "b", "A", "a/b-c/d", "a/b/c"}) tree.write(std::string("r/") + file);
  // Compared as whole strings, a-b and a.ts would come before a/a, since '-' and '.' are lower
  // bytes than '/'. By components, "a" is a prefix of "a-b" and sorts first, taking everything
  // below it along. Capital A has a lower byte than a.
  std::vector<std::string> expected = {"A", "a/a", "a/b/c", "a/b-c/d", "a-b", "a.ts", "a0/c", "b"};
  std::vector<std::string> found;
  for (const WalkedFile& file : collect_files(tree.path("r"), GitUserEnvironment{})) {
    found.push_back(relative_entry_path(tree.path("r"), file.path));
  }
  EXPECT_EQ(found, expected);
}


}  // namespace
}  // namespace brevlo
