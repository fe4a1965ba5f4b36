/*
 * Checks walk_regular_files, the directory walk that obeys ignore rules, first on small trees with
 * known answers and then against ripgrep on the same directories. The rule table turns short
 * strings into a temporary tree, walks it, strips the root from the paths and compares sorted
 * lists, because the order of a walk belongs to the file system. Further tests cover file status,
 * large listings, progress and cancellation, unreadable directories and very deep trees. The last
 * part runs rg with an empty user configuration and expects the same absolute paths from the
 * walker, skipping when rg gives no usable answer. Each test makes its own temporary trees, so
 * none depends on another having run.
 */
#include "discovery/walker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "support/temp_tree.h"

namespace brevlo {
namespace {

// One item of a fixture: "path" or "path=content" for a file, "dir:path",
// "fifo:path", "link:path->target".
void build(const testing::TempTree& tree, const std::string& item) {
  if (item.starts_with("dir:")) {
    tree.make_directory(item.substr(4));
  } else if (item.starts_with("fifo:")) {
    tree.fifo(item.substr(5));
  } else if (item.starts_with("link:")) {
    // The first "->" splits the item: "link:w/dir-link->real" gives the link w/dir-link with the
    // text "real" as its target. The target is stored as written, so it is resolved from the
    // link's own directory and may name nothing, which the dangling case relies on.
    std::size_t arrow = item.find("->");
    tree.symlink(item.substr(arrow + 2), item.substr(5, arrow - 5));
  } else {
    // Only the first '=' separates path from content, so content may hold more of them, as "name =
    // x" in the .gitconfig fixture does.
    std::size_t equals = item.find('=');
    std::string raw = equals == std::string::npos ? "" : item.substr(equals + 1);
    // A backslash-n or backslash-t in the table stands for a line break or a tab,
    // "{root}" for the tree's path.
    std::string content;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // compare clamps its length at the end of the string, so a lone backslash as last character
      // matches neither escape and is copied as it stands.
      if (raw.compare(i, 2, "\\n") == 0 || raw.compare(i, 2, "\\t") == 0) {
        // The increment moves from the backslash to the letter, and the loop's own increment then
        // leaves the letter behind.
        content += raw[++i] == 'n' ? '\n' : '\t';
      } else if (raw.compare(i, 6, "{root}") == 0) {
        content += tree.root();
        // "{root}" is six characters: five are skipped here and the sixth by the loop.
        i += 5;
      } else {
        content += raw[i];
      }
    }
    // Without an '=' the position is npos, so substr yields the whole item as the path and the
    // file is written with empty content.
    tree.write(item.substr(0, equals), content);
  }
}

// The walk of `root` (inside the tree) as paths relative to it, sorted.
std::vector<std::string> walk(const testing::TempTree& tree, const std::string& root, const GitUserEnvironment& user) {
  std::string start = tree.path(root);
  std::vector<std::string> found;
  for (const WalkedFile& file : walk_regular_files(start, user)) {
    const std::string& path = file.path;
    EXPECT_TRUE(path.starts_with(start)) << path;
    // A path as long as the root means that the root is itself a file, reported as "". Otherwise
    // one more character goes, the slash: below "/t/w", "/t/w/a.ts" becomes "a.ts". Without the
    // length check, substr would start past the end and throw.
    found.push_back(path.size() == start.size() ? "" : path.substr(start.size() + 1));
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Puts a space after each path, the last one included, so a failure prints one readable line. It
// also keeps an empty list ("") apart from a list holding one empty path (" "), which is what a
// root that is a file gives.
std::string joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += path + " ";
  return text;
}

// One row of the rule table. Rule files inside the walked root belong in `expected` too, since the
// walk yields hidden files. An empty "dir:w/.git" marks a repository without adding a path to the
// list.
struct Case {
  const char* name;
  std::vector<std::string> fixture;
  std::string root;                     // walked directory, relative to the tree
  std::vector<std::string> expected;    // relative to the root
  // Null leaves the field of GitUserEnvironment at its default, which is how the rows for
  // ~/.gitconfig and ~/.config run.
  const char* xdg_config_home = nullptr;  // relative to the tree; HOME is always "home"
};

TEST(Walker, FollowsTheIgnoreRules) {
  // Rows with several rule sources list just the survivors. In the row on .gitignore, info/exclude
  // and global rules, the global *.bak drops b.bak, while a.bak is saved by !a.bak in
  // info/exclude. In the same way *.gen in info/exclude drops b.gen, and !a.gen in .gitignore
  // keeps a.gen.
  const Case cases[] = {
      {"gitignore outside a repository is not honoured, .ignore is",
       {"w/.gitignore=a.ts", "w/.ignore=b.ts", "w/a.ts", "w/b.ts", "w/c.ts"},
       "w",
       {".gitignore", ".ignore", "a.ts", "c.ts"}},
      {"negation brings keep.ts back",
       {"dir:w/.git", "w/.gitignore=*.ts\\n!keep.ts", "w/x.ts", "w/keep.ts", "w/y.py"},
       "w",
       {".gitignore", "keep.ts", "y.py"}},
      {".ignore wins over .gitignore",
       {"dir:w/.git", "w/.gitignore=a.ts\\n!b.ts", "w/.ignore=!a.ts\\nb.ts", "w/a.ts", "w/b.ts"},
       "w",
       {".gitignore", ".ignore", "a.ts"}},
      {"the deepest .gitignore with a match decides",
       {"dir:w/.git", "w/.gitignore=*.log\\n!top.log", "w/sub/.gitignore=!keep.log\\ntop.log", "w/sub/keep.log",
        "w/sub/x.log", "w/sub/top.log", "w/y.log", "w/top.log"},
       "w",
       {".gitignore", "sub/.gitignore", "sub/keep.log", "top.log"}},
      {"the deepest .ignore with a match decides",
       {"w/.ignore=*.md", "w/a/.ignore=!x.md", "w/a/x.md", "w/a/y.md", "w/z.md"},
       "w",
       {".ignore", "a/.ignore", "a/x.md"}},
      {"an anchored pattern is relative to its file's directory",
       {"dir:w/.git", "w/sub/.gitignore=/x.ts", "w/sub/x.ts", "w/sub/deep/x.ts", "w/x.ts"},
       "w",
       {"sub/.gitignore", "sub/deep/x.ts", "x.ts"}},
      {"an ignored directory is not entered, a negated file inside stays out",
       {"dir:w/.git", "w/.gitignore=build/\\n!build/keep.ts", "w/build/keep.ts", "w/build/x.ts", "w/src/build.ts"},
       "w",
       {".gitignore", "src/build.ts"}},
      {"a .gitignore above the repository's top is not consulted",
       {"dir:outer/.git", "outer/.gitignore=*.ts", "dir:outer/repo/.git", "outer/repo/a.ts", "outer/b.ts"},
       "outer",
       {".gitignore", "repo/a.ts"}},
      {"ignore files above the root count",
       {"outer/.ignore=*.md", "dir:outer/.git", "outer/.gitignore=/w/skip.ts", "outer/w/a.md", "outer/w/skip.ts",
        "outer/w/k.ts"},
       "outer/w",
       {"k.ts"}},
      {"the root itself is never matched",
       {"outer/.ignore=w", "outer/w/a.ts"},
       "outer/w",
       {"a.ts"}},
      {"info/exclude, relative to the repository's top",
       {"w/.git/info/exclude=*.tmp\\n/sub/a.rs", "w/x.tmp", "w/sub/a.rs", "w/a.rs", "w/sub/b/sub/a.rs"},
       "w",
       {".git/info/exclude", "a.rs", "sub/b/sub/a.rs"}},
      {"info/exclude of a linked worktree is in the common directory",
       {"main/.git/info/exclude=*.gen", "main/.git/worktrees/wt/commondir=../..\\n",
        "wt/.git=gitdir: {root}/main/.git/worktrees/wt\\n", "wt/a.gen", "wt/b.rs"},
       "wt",
       {".git", "b.rs"}},
      {"a relative gitdir is relative to the worktree",
       {"main/.git/info/exclude=*.gen", "main/.git/worktrees/wt/commondir=../..",
        "wt/.git=gitdir: ../main/.git/worktrees/wt", "wt/a.gen", "wt/b.rs"},
       "wt",
       {".git", "b.rs"}},
      {".jj marks a repository",
       {"dir:w/.jj", "w/.gitignore=*.ts", "w/a.ts", "w/b.py"},
       "w",
       {".gitignore", "b.py"}},
      {"global excludes named in ~/.gitconfig",
       {"home/.gitconfig=[user]\\n\\tname = x\\n[Core]\\n\\tExcludesFile = ~/my-ignore\\n", "home/my-ignore=*.bak",
        "dir:w/.git", "w/a.bak", "w/b.rs"},
       "w",
       {"b.rs"}},
      {"global excludes named in the XDG git config",
       {"xdg/git/config=[core]\\nexcludesfile = {root}/ign\\n", "ign=*.bak", "dir:w/.git", "w/a.bak", "w/b.rs"},
       "w",
       {"b.rs"},
       "xdg"},
      {"global excludes by default under XDG_CONFIG_HOME",
       {"xdg/git/ignore=*.bak", "dir:w/.git", "w/a.bak", "w/b.rs"},
       "w",
       {"b.rs"},
       "xdg"},
      {"global excludes by default under ~/.config",
       {"home/.config/git/ignore=*.bak", "dir:w/.git", "w/a.bak", "w/b.rs"},
       "w",
       {"b.rs"}},
      {"global excludes, relative to the repository's top",
       {"home/.config/git/ignore=/sub/a.bak", "dir:w/.git", "w/sub/a.bak", "w/x/sub/a.bak"},
       "w",
       {"x/sub/a.bak"}},
      {"global excludes only inside a repository",
       {"home/.config/git/ignore=*.bak", "w/a.bak", "w/b.rs"},
       "w",
       {"a.bak", "b.rs"}},
      {".gitignore before info/exclude before global",
       {"home/.config/git/ignore=*.bak\\n*.tmp", "w/.git/info/exclude=!a.bak\\n*.gen",
        "w/.gitignore=!a.gen\\n!a.tmp", "w/a.bak", "w/b.bak", "w/a.gen", "w/b.gen", "w/a.tmp"},
       "w",
       {".git/info/exclude", ".gitignore", "a.bak", "a.gen", "a.tmp"}},
      {"hidden entries and .git contents are walked",
       {"w/.eslintrc.js", "w/.git/config", "w/.hidden/x.py"},
       "w",
       {".eslintrc.js", ".git/config", ".hidden/x.py"}},
      {"links, FIFOs and broken ignore files are passed over",
       {"dir:w/.git", "w/real/f.ts", "link:w/file-link->real/f.ts", "link:w/dir-link->real", "link:w/dangling->nowhere",
        "fifo:w/pipe", "fifo:w/.gitignore", "dir:w/.ignore"},
       "w",
       {"real/f.ts"}},
      {"an ignore file may be a link to a file",
       {"w/rules=*.ts", "link:w/.ignore->rules", "w/a.ts", "w/b.py"},
       "w",
       {"b.py", "rules"}},
      {"a root that is a file is yielded whatever the rules say",
       {"w/.ignore=*", "w/a.ts"},
       "w/a.ts",
       {""}},
      {"an empty directory", {"dir:w"}, "w", {}},
  };
  for (const Case& c : cases) {
    // A new tree for each row keeps the rule files of one row from affecting the next.
    testing::TempTree tree;
    tree.make_directory("home");
    for (const std::string& item : c.fixture) build(tree, item);
    GitUserEnvironment user;
    user.home = tree.path("home");
    if (c.xdg_config_home) user.xdg_config_home = tree.path(c.xdg_config_home);
    std::vector<std::string> expected = c.expected;
    // walk returns sorted paths, so sorting here lets a row list its paths in whatever order reads
    // best.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(joined(walk(tree, c.root, user)), joined(expected)) << c.name;
  }
}

// While alive, file permissions apply to this process as to an ordinary user.
class UnprivilegedScope {
 public:
  // Only the effective user id is changed, so the real id stays 0 and the destructor can switch
  // back. A process that is not root counts as active without any call, as permissions bind it
  // already.
  UnprivilegedScope() { active_ = ::geteuid() != 0 || ::seteuid(65534) == 0; }
  ~UnprivilegedScope() {
    // Asks for the real id, because after the drop the effective one no longer shows that the
    // process began as root.
    if (::getuid() == 0) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  bool active() const { return active_; }

 private:
  bool active_ = false;
};

// The status is taken only for the names asked for, and is the file's own.
TEST(Walker, GivesTheStatusOfWantedFiles) {
  testing::TempTree tree;
  tree.write("r/a.ts", "class A {}\n");
  tree.write("r/sub/b.ts", "");
  tree.write("r/notes.txt", "text");
  // The predicate chooses which files get a status and does not filter the walk: notes.txt is
  // still among the three files expected below, with no status.
  const StatusWanted wants_ts = [](std::string_view name) { return name.ends_with(".ts"); };
  std::vector<WalkedFile> files = walk_regular_files(tree.path("r"), GitUserEnvironment{}, wants_ts);
  ASSERT_EQ(files.size(), 3u);
  for (const WalkedFile& file : files) {
    SCOPED_TRACE(file.path);
    if (!file.path.ends_with(".ts")) {
      EXPECT_FALSE(file.status.has_value());
      continue;
    }
    struct stat expected;
    // lstat is the reference because it describes the entry itself, without following a link.
    ASSERT_EQ(::lstat(file.path.c_str(), &expected), 0);
    ASSERT_TRUE(file.status.has_value());
    EXPECT_EQ(*file.status, file_status_of(expected));
  }
  // A root that is a file carries its status too; without a predicate none does.
  files = walk_regular_files(tree.path("r/a.ts"), GitUserEnvironment{}, wants_ts);
  ASSERT_EQ(files.size(), 1u);
  ASSERT_TRUE(files[0].status.has_value());
  // "class A {}" is 10 bytes and the line break makes 11.
  EXPECT_EQ(files[0].status->size, 11u);
  for (const WalkedFile& file : walk_regular_files(tree.path("r"), GitUserEnvironment{})) {
    EXPECT_FALSE(file.status.has_value()) << file.path;
  }
}

TEST(Walker, ListsADirectoryTooLargeForOneRead) {
  // 3,000 names of 60 bytes are some 240 KB of listing, read in several
  // parts; an ignore file and a subdirectory among them still count.
  testing::TempTree tree;
  std::vector<std::string> expected;
  for (int i = 0; i < 3000; ++i) {
    // Adding 10000 keeps the number at five digits, from 10000 to 12999, so each name is 5 + 50 +
    // 5 = 60 bytes before its extension.
    std::string name = "file_" + std::string(50, 'x') + std::to_string(10000 + i);
    // Multiples of 7 below 3000 number 429, so 2571 .ts files remain, and with .ignore and
    // zz/inner.ts the walk must return 2573 paths.
    if (i % 7 == 0) {
      tree.write("r/" + name + ".log", "");
    } else {
      tree.write("r/" + name + ".ts", "");
      expected.push_back(name + ".ts");
    }
  }
  // The listing may give this name after many of the .log names, and they must be dropped all the
  // same: the rules have to cover the whole directory, not just the names that follow.
  tree.write("r/.ignore", "*.log\n");
  tree.write("r/zz/inner.ts", "");
  expected.push_back(".ignore");
  expected.push_back("zz/inner.ts");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(walk(tree, "r", GitUserEnvironment{}), expected);
}

// Raises `flag` once the walk has reported `after` times, and keeps every
// count it was told.
class WalkLog : public WalkProgress {
 public:
  // The flag is borrowed, so it must outlive the log; null records counts without cancelling. An
  // `after` of 0 never raises it, since the comparison is made when at least one count is stored.
  WalkLog(CancellationFlag* flag, std::size_t after) : flag_(flag), after_(after) {}
  void walked(std::uint64_t files) override {
    // Stored before the comparison, so `after` = 1 raises the flag within the first report, before
    // the walk has moved on.
    counts.push_back(files);
    if (flag_ != nullptr && counts.size() == after_) flag_->raise();
  }
  std::vector<std::uint64_t> counts;

 private:
  CancellationFlag* flag_;
  std::size_t after_;
};

TEST(Walker, ReportsEachDirectoryAndStopsAtTheNextOnceCancelled) {
  testing::TempTree tree;
  // Seven files in five directories: r, d1, d1/e, d2 and d3. The root directly holds two of them,
  // which gives the 2 files and 1 report of the rows that stop there.
  for (const char* path : {"r/a.ts", "r/b.py", "r/d1/c.ts", "r/d1/e/f.ts", "r/d2/g.rs", "r/d3/h.ts", "r/d3/i.ts"}) {
    tree.write(path, "");
  }
  struct Row {
    const char* name;
    bool raised_before;
    std::size_t raise_after;  // reports; 0 never
    // 0 means the number is not checked. Stopping at the third report gives the root's 2 files
    // plus those of two more directories, so 4 or 5, depending on whether d3 with its two files
    // was among them.
    std::size_t files;        // the walk returns
    std::size_t reports;
  };
  const Row rows[] = {
      {"never cancelled", false, 0, 7, 5},
      {"cancelled before it starts: the root is listed, nothing below", true, 0, 2, 1},
      {"cancelled at the first report: the root alone", false, 1, 2, 1},
      {"cancelled at the third report: three directories", false, 3, 0, 3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CancellationFlag flag;
    // Raised before the walk begins, yet one report is expected: the root is listed in any case,
    // and the flag takes effect ahead of the next directory.
    if (row.raised_before) flag.raise();
    WalkLog log(&flag, row.raise_after);
    std::vector<WalkedFile> files =
        walk_regular_files(tree.path("r"), GitUserEnvironment{}, nullptr, WalkWatch{&log, &flag});
    // Directories are listed in an order of the file system's; what is
    // certain is how many were listed and that the counts only grow.
    if (row.files != 0) {
      EXPECT_EQ(files.size(), row.files);
    }
    // Must be an ASSERT, as back() below needs a list that is not empty.
    ASSERT_EQ(log.counts.size(), row.reports);
    EXPECT_TRUE(std::is_sorted(log.counts.begin(), log.counts.end()));
    // The reported number is a running total, so the last report has to match what the walk
    // returned, cancelled or not.
    EXPECT_EQ(log.counts.back(), files.size());
  }
  // Without a watch the walk is the whole tree.
  EXPECT_EQ(walk_regular_files(tree.path("r"), GitUserEnvironment{}).size(), 7u);
}

TEST(Walker, PassesOverAnUnreadableDirectory) {
  testing::TempTree tree;
  build(tree, "w/locked/secret.ts");
  build(tree, "w/open/a.ts");
  // With mode 0 the directory can be neither listed nor entered by an ordinary user, though its
  // parent still shows its name.
  ASSERT_EQ(::chmod(tree.path("w/locked").c_str(), 0), 0);
  std::vector<std::string> found;
  {
    // The block limits the changed user id to the walk. It is restored at the closing brace, also
    // when the test is skipped, and so before `tree` is destroyed.
    UnprivilegedScope scope;
    if (!scope.active()) GTEST_SKIP() << "running as root and cannot drop the effective user id";
    found = walk(tree, "w", GitUserEnvironment{});
  }
  EXPECT_EQ(joined(found), "open/a.ts ");
}

// Deeper than the descriptors kept open and longer than PATH_MAX, with
// siblings left at every level to come back to.
TEST(Walker, WalksTreesOfAnyDepth) {
  testing::TempTree tree;
  std::string relative = "w";
  std::vector<std::string> expected;
  std::string below_root;
  const std::string segment(60, 'd');
  // This loop only composes the expected paths. 120 segments of 60 bytes and a slash come to more
  // than 7,000 bytes, beyond Linux's PATH_MAX of 4096. Depths 0, 40 and 80 add a sibling "s/g",
  // making 123 paths in total.
  for (int depth = 0; depth < 120; ++depth) {
    // Created through a descriptor chain: the full path outgrows PATH_MAX.
    below_root += (below_root.empty() ? "" : "/") + segment;
    expected.push_back(below_root + "/f");
    if (depth % 40 == 0) expected.push_back(below_root + "/s/g");
  }
  int fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::mkdirat(fd, "w", 0755), 0);
  int dir = ::openat(fd, "w", O_RDONLY | O_DIRECTORY);
  ::close(fd);
  // Each call names one segment relative to `dir`, so the kernel never sees the long path. The
  // child is opened before its parent is closed, which keeps the number of open descriptors
  // constant however deep the tree gets.
  for (int depth = 0; depth < 120; ++depth) {
    ASSERT_EQ(::mkdirat(dir, segment.c_str(), 0755), 0);
    int next = ::openat(dir, segment.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(dir);
    dir = next;
    ::close(::openat(dir, "f", O_WRONLY | O_CREAT, 0644));
    if (depth % 40 == 0) {
      ASSERT_EQ(::mkdirat(dir, "s", 0755), 0);
      int s = ::openat(dir, "s", O_RDONLY | O_DIRECTORY);
      ::close(::openat(s, "g", O_WRONLY | O_CREAT, 0644));
      ::close(s);
    }
  }
  ::close(dir);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(joined(walk(tree, "w", GitUserEnvironment{})), joined(expected));
  // rm works through descriptors too; the library's remove_all needs full paths.
  EXPECT_EQ(std::system(("rm -rf '" + tree.path("w") + "'").c_str()), 0);
}

}  // namespace
}  // namespace brevlo

namespace brevlo {
namespace {

// The files `rg --files --hidden` lists for `root`, sorted, with the user's
// configuration out of the way; none when ripgrep is not installed.
std::optional<std::vector<std::string>> ripgrep_files(const std::string& root, const std::string& empty_home) {
  // -0 ends each path with a NUL, so a line break inside a name cannot split it. Both paths are
  // placed between single quotes for the shell, so neither may contain one.
  std::string command = "env -u RIPGREP_CONFIG_PATH HOME='" + empty_home + "' XDG_CONFIG_HOME='" + empty_home +
                        "' rg --files --hidden --no-messages -0 '" + root + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[65536];
  // Reads until fread returns 0, so the pipe is drained before pclose waits for the command.
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  // Statuses other than 0 and 1 give nullopt, which both callers turn into a skipped test, while
  // an empty list is a real answer to be compared.
  int status = ::pclose(pipe);
  // 1 means no file at all; 127 that rg is missing.
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) return std::nullopt;
  std::vector<std::string> files;
  // Cuts at each NUL: "a\0b\0" gives "a" and "b". Text after the last NUL would be dropped, and
  // empty output gives no files.
  for (std::size_t start = 0, end; (end = output.find('\0', start)) != std::string::npos; start = end + 1) {
    files.push_back(output.substr(start, end - start));
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Keeps the paths as the walk gives them, with the root in front, because rg prints them under the
// root it was given and the two lists can then be compared directly.
std::vector<std::string> sorted_walk(const std::string& root, const GitUserEnvironment& user) {
  std::vector<std::string> files;
  for (WalkedFile& file : walk_regular_files(root, user)) files.push_back(std::move(file.path));
  std::sort(files.begin(), files.end());
  return files;
}

// The first few paths only one side has.
std::string difference(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
  std::vector<std::string> only_ours, only_theirs;
  // set_difference needs both inputs sorted by the same order; ripgrep_files and sorted_walk each
  // sort with plain string comparison.
  std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(only_ours));
  std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(only_theirs));
  std::string text;
  for (std::size_t i = 0; i < only_ours.size() && i < 5; ++i) text += "\n  only ours: " + only_ours[i];
  for (std::size_t i = 0; i < only_theirs.size() && i < 5; ++i) text += "\n  only rg: " + only_theirs[i];
  return text;
}

std::string random_rule(std::mt19937& random) {
  // Whole segments only: ripgrep and git read a '**' glued to other bytes
  // differently, and that case has its own test against git.
  static const char* const kSegments[] = {"a", "b", "*", "*.ts", "?", "[ab]", "[!b]*", "x*", "**", ".git", "d.py"};
  std::uniform_int_distribution<int> segment(0, std::size(kSegments) - 1);
  std::uniform_int_distribution<int> segments(1, 3);
  // Four equally likely values, so each use below comes true one time in four: the negation, the
  // leading slash and the trailing slash.
  std::uniform_int_distribution<int> coin(0, 3);
  std::string rule = coin(random) == 0 ? "!" : "";
  if (coin(random) == 0) rule += "/";
  // Adds a slash after each segment, and pop_back then removes the last one. Drawing "*.ts" and
  // "b" gives "*.ts/b/" and then "*.ts/b". At least one segment is drawn, so there is always a
  // slash to remove.
  for (int i = segments(random); i > 0; --i) rule += std::string(kSegments[segment(random)]) + "/";
  rule.pop_back();
  if (coin(random) == 0) rule += "/";
  return rule;
}

// Fills `directory` and then recurses into some of five subdirectories, with `depth` counting the
// levels still allowed below. The names are chosen to meet the patterns of random_rule: "c.ts"
// fits "*.ts", "x1" and "x" fit "x*", and "d.py" is a pattern itself.
void random_tree(const testing::TempTree& tree, const std::string& directory, int depth, std::mt19937& random) {
  static const char* const kFiles[] = {"a", "b", "c.ts", "d.py", ".h", "x1"};
  static const char* const kDirectories[] = {"p", "q", "x", ".d", "src"};
  std::uniform_int_distribution<int> percent(0, 99);
  // The generator is captured by reference, so rule texts draw from the same sequence as the tree;
  // a copy would repeat the same numbers.
  auto rules = [&random]() {
    std::string text;
    for (int i = std::uniform_int_distribution<int>(1, 4)(random); i > 0; --i) text += random_rule(random) + "\n";
    return text;
  };
  tree.make_directory(directory);
  for (const char* name : kFiles) {
    if (percent(random) < 60) tree.write(directory + "/" + name);
  }
  if (percent(random) < 35) tree.write(directory + "/.gitignore", rules());
  if (percent(random) < 20) tree.write(directory + "/.ignore", rules());
  // A .git directory starts a nested repository, where .gitignore files from above no longer
  // count. Half of these also get an info/exclude.
  if (percent(random) < 15) {
    tree.make_directory(directory + "/.git");
    if (percent(random) < 50) tree.write(directory + "/.git/info/exclude", rules());
  }
  // Checked after the files and rules are written, so the deepest directories are filled as well
  // and merely get no subdirectories.
  if (depth == 0) return;
  for (const char* name : kDirectories) {
    if (percent(random) < 45) random_tree(tree, directory + "/" + name, depth - 1, random);
  }
}

TEST(Walker, AgreesWithRipgrepOnRandomTrees) {
  testing::TempTree home;
  // A fixed seed makes a failing trial come back on the next run with the same standard library.
  // One generator serves all 40 trials, so a trial's tree depends on those before it and cannot be
  // rebuilt by starting at its number.
  std::mt19937 random(7);
  for (int trial = 0; trial < 40; ++trial) {
    testing::TempTree tree;
    // Rules above the root take part too.
    std::string above = random_rule(random);
    above += '\n';
    tree.write(".gitignore", above);
    random_tree(tree, "r", 3, random);
    std::string root = tree.path("r");
    std::optional<std::vector<std::string>> expected = ripgrep_files(root, home.root());
    if (!expected) GTEST_SKIP() << "rg is not installed";
    // Both settings point at the empty directory that ripgrep_files passes as HOME and
    // XDG_CONFIG_HOME, so neither side finds global excludes.
    GitUserEnvironment user{home.root(), home.root()};
    std::vector<std::string> found = sorted_walk(root, user);
    if (found != *expected) {
      std::string rules = "rule files:";
      // The tree is deleted when the trial ends, so the rule files are copied into the message
      // here. The search starts at the tree's top rather than at `r`, to include the .gitignore
      // above the root.
      for (const auto& entry : std::filesystem::recursive_directory_iterator(tree.root())) {
        std::string name = entry.path().filename().string();
        if (name == ".gitignore" || name == ".ignore" || name == "exclude") {
          std::ifstream in(entry.path());
          rules += '\n';
          rules += entry.path().string();
          rules += ":\n";
          rules.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
      }
      ADD_FAILURE() << "trial " << trial << difference(found, *expected) << "\n" << rules;
      // One mismatch is enough to study, and later trials would bury its report.
      break;
    }
  }
}

TEST(Walker, AgreesWithRipgrepOnThisCheckout) {
  testing::TempTree home;
  GitUserEnvironment user{home.root(), home.root()};
  // node_modules is walked as a root of its own, so a rule above that names it does not hide its
  // files, as in the table's row on the root never being matched.
  for (std::string root : {std::string(BREVLO_SOURCE_DIR), std::string(BREVLO_SOURCE_DIR) + "/node_modules"}) {
    // canonical resolves links, and throws if the path does not exist, so both directories must be
    // present for this test.
    root = std::filesystem::canonical(root).string();
    std::optional<std::vector<std::string>> expected = ripgrep_files(root, home.root());
    if (!expected) GTEST_SKIP() << "rg is not installed";
    std::vector<std::string> found = sorted_walk(root, user);
    // Two empty lists would agree, so this makes sure that something was compared.
    EXPECT_FALSE(found.empty());
    // Compared inside EXPECT_TRUE so that a failure prints at most ten differing paths from
    // difference() rather than both full lists.
    EXPECT_TRUE(found == *expected) << root << difference(found, *expected);
  }
}

}  // namespace
}  // namespace brevlo
