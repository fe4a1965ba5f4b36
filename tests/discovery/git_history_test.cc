/*
 * Builds small repositories with the real git command and checks what the history reader makes of
 * them: which commits it keeps, how old each is, how many files it touched and under which paths.
 * history_of goes from a folder to its repository's head and from there to the commits; seen then
 * turns the result into plain values a test can compare. Edge cases, such as shallow clones and
 * damaged repositories, are made by altering a good repository on disk before it is read.
 */
#include "discovery/git_history.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/git_repository.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using testing::GitRepository;
using testing::TempTree;

// A commit as a test reads it: its age, how many files it touched, and its
// files below the root by path.
struct SeenCommit {
  // Counts the commits passed on the way from the head, including those that were not kept; the
  // head itself is 0.
  std::uint32_t age;
  std::uint32_t touched;
  std::vector<std::string> files;
  bool operator==(const SeenCommit&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SeenCommit; without it a failed comparison would print raw bytes.
void PrintTo(const SeenCommit& commit, std::ostream* out) {
  *out << "{age " << commit.age << ", touched " << commit.touched << ":";
  for (const std::string& file : commit.files) *out << " " << file;
  *out << "}";
}

std::vector<SeenCommit> seen(const ChangeHistory& history) {
  std::vector<SeenCommit> commits;
  for (const ChangeHistory::Commit& commit : history.commits) {
    SeenCommit one{commit.age, commit.touched, {}};
    // A commit holds indices into the one list of paths its history shares; at() throws on an
    // index beyond the list instead of reading past it.
    for (std::uint32_t file : commit.files) one.files.push_back(history.paths.at(file));
    // Frees the tests from the reader's order of files, so expected lists must be written sorted:
    // a commit of x/e.rs and a.rs is expected as a.rs, x/e.rs.
    std::sort(one.files.begin(), one.files.end());
    commits.push_back(std::move(one));
  }
  return commits;
}

// No value means no head was found. A head whose commits give nothing still yields a history, with
// an empty list.
std::optional<ChangeHistory> history_of(const std::string& root, const HistoryLimits& limits = {}) {
  std::optional<RepositoryHead> head = find_repository_head(root);
  if (!head) return std::nullopt;
  return read_change_history(*head, limits);
}

class GitHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip raised in SetUp keeps the test's body from running.
    if (!GitRepository::git_installed()) GTEST_SKIP() << "git is not installed";
  }
};

// Newest first: a commit of one file and one of too many are passed over, a
// root commit gives nothing, and each counts towards the age of the next.
TEST_F(GitHistory, ReadsTheFilesOfCommitsOfAFewFilesNewestFirst) {
  TempTree tree;
  GitRepository repository(tree);
  ASSERT_TRUE(repository.commit({"a.rs", "b.rs"}, "1"));
  ASSERT_TRUE(repository.commit({"a.rs", "c.rs"}, "2"));
  ASSERT_TRUE(repository.commit({"a.rs", "b.rs", "c.rs", "d.rs"}, "3"));
  ASSERT_TRUE(repository.commit({"b.rs"}, "4"));
  ASSERT_TRUE(repository.commit({"x/e.rs", "a.rs"}, "5"));
  // The removal counts as a touched file, so this commit has two: b.rs and c.rs.
  ASSERT_TRUE(repository.run("rm -q b.rs") && repository.commit({"c.rs"}, "6"));

  // From the newest, the commits have ages 0 to 5. Age 2 has one file and age 5 is the root, so
  // neither is ever listed. Age 3 has four files: a limit of 3 passes it over, yet the commit
  // after it keeps age 4; a limit of 4 lets it in.
  struct Case {
    const char* name;
    HistoryLimits limits;
    std::vector<SeenCommit> expected;
  } cases[] = {
      {"all", {.commits = 100, .most_files = 3},
       {{0, 2, {"b.rs", "c.rs"}}, {1, 2, {"a.rs", "x/e.rs"}}, {4, 2, {"a.rs", "c.rs"}}}},
      {"four files are few enough", {.commits = 100, .most_files = 4},
       {{0, 2, {"b.rs", "c.rs"}},
        {1, 2, {"a.rs", "x/e.rs"}},
        {3, 4, {"a.rs", "b.rs", "c.rs", "d.rs"}},
        {4, 2, {"a.rs", "c.rs"}}}},
      {"the two newest", {.commits = 2, .most_files = 3}, {{0, 2, {"b.rs", "c.rs"}}, {1, 2, {"a.rs", "x/e.rs"}}}},
      {"none", {.commits = 0, .most_files = 3}, {}},
  };
  // Asked of git itself, so the reader's head is checked against an independent answer.
  const std::string head = repository.first_line("rev-parse HEAD");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<ChangeHistory> history = history_of(tree.root(), c.limits);
    ASSERT_TRUE(history.has_value());
    EXPECT_EQ(history->head, head);
    EXPECT_EQ(seen(*history), c.expected);
  }
}

// A mapped folder below the work tree's top sees its own files, by paths
// relative to itself; what a commit changed elsewhere still counts as touched.
TEST_F(GitHistory, PathsAreRelativeToAMappedSubfolder) {
  TempTree tree;
  GitRepository repository(tree);
  ASSERT_TRUE(repository.commit({"top.py"}, "1"));
  ASSERT_TRUE(repository.commit({"lib/a.py", "lib/deep/b.py", "top.py"}, "2"));
  ASSERT_TRUE(repository.commit({"lib/a.py", "other/c.py"}, "3"));

  std::optional<RepositoryHead> head = find_repository_head(tree.path("lib"));
  ASSERT_TRUE(head.has_value());
  // The prefix leads from the work tree's top to the mapped folder and ends in a slash; at the top
  // it is empty.
  EXPECT_EQ(head->prefix, "lib/");
  // The newest commit touched two files but just one below lib, so it is passed over and leaves
  // age 1 to the one before. That one touched three, counting top.py, and lists two.
  EXPECT_EQ(seen(read_change_history(*head)), (std::vector<SeenCommit>{{1, 3, {"a.py", "deep/b.py"}}}));
  EXPECT_EQ(find_repository_head(tree.root())->prefix, "");
}

// A merge gives no files of its own; the commits it brings in are read as
// any other, by time.
TEST_F(GitHistory, MergesCountButGiveNoFiles) {
  TempTree tree;
  GitRepository repository(tree);
  ASSERT_TRUE(repository.commit({"a.go"}, "1"));
  ASSERT_TRUE(repository.run("checkout -q -b side"));
  ASSERT_TRUE(repository.commit({"a.go", "b.go"}, "2"));
  ASSERT_TRUE(repository.run("checkout -q main"));
  ASSERT_TRUE(repository.commit({"c.go", "d.go"}, "3"));
  ASSERT_TRUE(repository.commit({"e.go"}, "4") && repository.run("merge -q --no-ff -m merge side"));
  std::optional<ChangeHistory> history = history_of(tree.root());
  ASSERT_TRUE(history.has_value());
  // The merge has age 0 and the commit of e.go age 1. The side branch's commit is older than both
  // later ones on main, so it follows them at age 3.
  EXPECT_EQ(seen(*history), (std::vector<SeenCommit>{{2, 2, {"c.go", "d.go"}}, {3, 2, {"a.go", "b.go"}}}));
}

// Whatever state the repository is in, the history is there or it is not;
// reading it never fails.
TEST_F(GitHistory, ABrokenOrPartialRepositoryGivesWhatItCanAndNeverFails) {
  // make must leave the folder to be read at r, except for the second work tree, which is read at
  // w.
  struct Case {
    const char* name;
    std::function<void(TempTree&)> make;
    bool has_head;
    std::vector<SeenCommit> expected;  // when it has a head
  };
  // Makes three commits; the first is a root commit and gives nothing, which leaves two to be
  // seen.
  auto two_commits = [](TempTree& tree) {
    GitRepository repository(tree, "r");
    repository.commit({"a.rs", "b.rs"}, "1");
    repository.commit({"a.rs", "b.rs"}, "2");
    repository.commit({"b.rs", "c.rs"}, "3");
    return repository;
  };
  const std::vector<SeenCommit> both{{0, 2, {"b.rs", "c.rs"}}, {1, 2, {"a.rs", "b.rs"}}};
  // Detaching at HEAD~1 makes the second commit the head, so it is seen at age 0 and the third not
  // at all.
  const Case cases[] = {
      {"no repository", [](TempTree& tree) { tree.write("r/a.rs", "fn a() {}"); }, false, {}},
      {"a .git file pointing nowhere",
       [](TempTree& tree) { tree.write("r/.git", "gitdir: /nonexistent/brevlo/.git\n"); }, false, {}},
      {"a .git file of garbage", [](TempTree& tree) { tree.write("r/.git", "\x01\x02garbage"); }, false, {}},
      {"an empty .git folder", [](TempTree& tree) { tree.make_directory("r/.git"); }, false, {}},
      {"a corrupt HEAD",
       [&](TempTree& tree) {
         two_commits(tree);
         tree.write("r/.git/HEAD", "not a reference\n");
       },
       false, {}},
      {"a HEAD naming a missing commit",
       [&](TempTree& tree) {
         // Forty hex digits have the form of a commit id, so HEAD parses but leads to no object.
         two_commits(tree);
         tree.write("r/.git/HEAD", "0123456789012345678901234567890123456789\n");
       },
       false, {}},
      {"an empty repository", [](TempTree& tree) { GitRepository repository(tree, "r"); }, false, {}},
      {"a detached HEAD",
       [&](TempTree& tree) { two_commits(tree).run("checkout -q --detach HEAD~1"); }, true,
       {{0, 2, {"a.rs", "b.rs"}}}},
      {"a work tree of another",
       [&](TempTree& tree) { two_commits(tree).run("worktree add -q --detach ../w HEAD"); }, true, both},
      {"a shallow clone of one commit",
       [&](TempTree& tree) {
         GitRepository original = two_commits(tree);
         original.run("clone -q --depth 1 file://" + tree.path("r") + " ../shallow");
         // The clone takes the original's place because the loop below reads r.
         std::filesystem::rename(tree.path("r"), tree.path("original"));
         std::filesystem::rename(tree.path("shallow"), tree.path("r"));
       },
       true, {}},
      {"a shallow clone of two commits",
       [&](TempTree& tree) {
         GitRepository original = two_commits(tree);
         // The head can be compared with its parent; the parent's own parent is cut off, so just
         // the head is listed.
         original.run("clone -q --depth 2 file://" + tree.path("r") + " ../shallow");
         std::filesystem::rename(tree.path("r"), tree.path("original"));
         std::filesystem::rename(tree.path("shallow"), tree.path("r"));
       },
       true, {{0, 2, {"b.rs", "c.rs"}}}},
      {"an object store missing the oldest trees",
       [&](TempTree& tree) {
         GitRepository repository = two_commits(tree);
         const std::string root_tree = repository.first_line("rev-parse HEAD~2^{tree}");
         // Git keeps a loose object in a folder named by the first two digits of its id, in a file
         // named by the rest. Without the first commit's tree the second has nothing to be
         // compared with, and the third alone is left.
         std::filesystem::remove(tree.path("r/.git/objects/" + root_tree.substr(0, 2) + "/" + root_tree.substr(2)));
       },
       true, {{0, 2, {"b.rs", "c.rs"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    c.make(tree);
    // The std::string makes this a comparison of text; two const char* would compare addresses.
    const std::string root = c.name == std::string("a work tree of another") ? tree.path("w") : tree.path("r");
    std::optional<ChangeHistory> history = history_of(root);
    ASSERT_EQ(history.has_value(), c.has_head);
    if (history) {
      EXPECT_EQ(seen(*history), c.expected);
    }
  }
}

// Folders compared by name: a file that became a folder, and a folder made
// of files, count every file they hold.
TEST_F(GitHistory, AFileThatBecomesAFolderCountsEveryFileOfIt) {
  TempTree tree;
  GitRepository repository(tree);
  ASSERT_TRUE(repository.commit({"a", "b.rs"}, "1"));
  // The file has to go first, since a file and a folder cannot share a name. The commit then holds
  // one removal and two additions, three files touched.
  ASSERT_TRUE(repository.run("rm -q a") && repository.commit({"a/x.rs", "a/y/z.rs"}, "2"));
  std::optional<ChangeHistory> history = history_of(tree.root());
  ASSERT_TRUE(history.has_value());
  EXPECT_EQ(seen(*history), (std::vector<SeenCommit>{{0, 3, {"a", "a/x.rs", "a/y/z.rs"}}}));
}

}  // namespace
}  // namespace brevlo
