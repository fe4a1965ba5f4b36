/*
 * Tests ignore patterns in two ways: a table of patterns, paths and expected answers, and random
 * pattern files whose verdicts on a small tree are compared with those of git check-ignore. A
 * match answers for one path by itself, while git also ignores whatever lies below an ignored
 * directory. So the random test goes through ignored_in_tree, which asks about the parent
 * directories as well.
 */
#include "discovery/ignore_pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_tree.h"

namespace brevlo {
namespace {

const char* match_name(IgnoreMatch match) {
  switch (match) {
    case IgnoreMatch::None:
      return "none";
    case IgnoreMatch::Ignore:
      return "ignore";
    case IgnoreMatch::Keep:
      return "keep";
  }
  return "?";
}

TEST(IgnorePatterns, MatchesLikeGit) {
  constexpr IgnoreMatch None = IgnoreMatch::None, Ignore = IgnoreMatch::Ignore, Keep = IgnoreMatch::Keep;
  // Two rows look alike but differ. Git compares the literal start x/a by itself; for "x/a**" on
  // x/ab/c that leaves "**" against "b/c", and a lone "**" crosses the slash. For "x/a**b" on
  // x/a/b it leaves "**b" against "/b", where the stars stand beside a letter and stay within one
  // component.
  struct Case {
    // The whole text of an ignore file, so a leading byte order mark, CRLF line ends, comments and
    // blank lines are part of what is tested.
    std::string patterns;
    std::string path;
    // Matters to patterns that end in a slash: "out/" matches out as a directory but not as a
    // file.
    bool is_dir;
    // Keep says a negated pattern was the last to match; None says that no pattern matched.
    IgnoreMatch expected;
  } cases[] = {
      {"*.ts", "a/b/x.ts", false, Ignore},
      {"*.ts", "x.tsx", false, None},
      {"*.TS", "x.ts", false, None},  // case-sensitive
      {"*.ts\n!keep.ts", "src/keep.ts", false, Keep},
      {"*.ts\n!keep.ts", "src/other.ts", false, Ignore},
      {"!keep.ts\n*.ts", "keep.ts", false, Ignore},  // the last match decides
      {"/build", "build", true, Ignore},
      {"/build", "src/build", true, None},
      {"build", "src/build", true, Ignore},
      {"doc/*.txt", "doc/a.txt", false, Ignore},
      {"doc/*.txt", "doc/x/a.txt", false, None},
      {"doc/*.txt", "x/doc/a.txt", false, None},  // a middle slash anchors
      {"out/", "out", false, None},
      {"out/", "out", true, Ignore},
      {"out/", "a/out", true, Ignore},
      {"**/foo", "foo", false, Ignore},
      {"**/foo", "a/b/foo", false, Ignore},
      {"a/**/b", "a/b", false, Ignore},
      {"a/**/b", "a/x/y/b", false, Ignore},
      {"a/**/b", "a/xb", false, None},
      {"a/**", "a/x/y", false, Ignore},
      {"a/**", "a", true, None},
      {"a**b", "axyb", false, Ignore},
      {"x/a**b", "x/a/b", false, None},  // '**' beside other bytes is a plain star
      {"x/a**", "x/ab/c", false, Ignore},  // ... except right after git's literal prefix
      {"x/a*", "x/ab/c", false, None},
      {"\\#x", "#x", false, Ignore},
      {"#x", "#x", false, None},
      {"\\!x", "!x", false, Ignore},
      {"x  ", "x", false, Ignore},
      {"x\\ ", "x ", false, Ignore},
      {"x\\ ", "x", false, None},
      {"x\t", "x", false, None},  // only spaces are trimmed
      {"[a-c].rs", "b.rs", false, Ignore},
      {"[a-c].rs", "d.rs", false, None},
      {"[!a-c].rs", "d.rs", false, Ignore},
      {"[^a-c].rs", "a.rs", false, None},
      {"[]a]x", "]x", false, Ignore},
      {"[[:digit:]]x", "7x", false, Ignore},
      {"[[:digit:]]x", "ax", false, None},
      {"[[:nonsense:]]x", "ax", false, None},
      {"[abc", "[abc", false, None},  // unterminated bracket: matches nothing
      {"a[/]b", "a/b", false, None},
      {"?.py", "a.py", false, Ignore},
      {"?.py", "ab.py", false, None},
      {"a?b/c", "a/b/c", false, None},
      {"a\\*b", "a*b", false, Ignore},
      {"a\\*b", "axb", false, None},
      {"foo\\", "foo", false, None},  // trailing backslash: matches nothing
      {"\xEF\xBB\xBF" "foo", "foo", false, Ignore},
      {"foo\r\n", "foo", false, Ignore},
      {"\n\n# comment\n", "comment", false, None},
      {"!", "x", false, None},
      {"/", "x", true, None},
      {"a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b", std::string(200, 'a'), false, None},
      {"**/**/**/**/**/**/**/**/**/**/**/z", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q", false, None},
      {"**/**/**/**/**/**/**/**/**/**/**/q", "a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p/q", false, Ignore},
  };
  // The long rows of stars also test running time: a matcher that tried every way to split 200
  // letters among the stars would practically not finish.
  for (const Case& c : cases) {
    IgnoreMatch got = IgnorePatterns::compile(c.patterns).match(c.path, c.is_dir);
    EXPECT_EQ(got, c.expected) << "patterns \"" << c.patterns << "\" path \"" << c.path << "\" (" << match_name(got)
                               << ")";
  }
}

// Our decision for one path of a tree whose only ignore file holds `rules`:
// ignored when it or one of its parent directories is.
bool ignored_in_tree(const IgnorePatterns& rules, const std::string& path, const std::set<std::string>& directories) {
  // For a/ab/x.ts this asks about a, then a/ab, and the path itself comes last.
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    // An ignored parent settles it: as in git, a negated pattern cannot bring back a file below an
    // ignored directory.
    if (rules.match(path.substr(0, slash), true) == IgnoreMatch::Ignore) return true;
  }
  // Keep and None both mean not ignored here.
  return rules.match(path, directories.count(path) > 0) == IgnoreMatch::Ignore;
}

std::string random_pattern(std::mt19937& random) {
  // The slash is listed twice to be drawn twice as often. Pieces are joined with nothing between
  // them, so "**" and "*" can make three stars in a row.
  static const char* const kPieces[] = {"a",  "b", "ab",  ".ts", "*",   "**",   "?",   "[ab]", "[!b]",
                                        "/",  "/", "**/", "/**", "\\a", "[a-b]", "x",  "*.ts"};
  std::uniform_int_distribution<int> piece(0, std::size(kPieces) - 1);
  std::uniform_int_distribution<int> count(1, 4);
  // Zero is one of four values, so the negation, the leading slash and the trailing slash each
  // come in about a quarter of the patterns.
  std::uniform_int_distribution<int> coin(0, 3);
  std::string pattern;
  if (coin(random) == 0) pattern += "!";
  if (coin(random) == 0) pattern += "/";
  for (int i = count(random); i > 0; --i) pattern += kPieces[piece(random)];
  if (coin(random) == 0) pattern += "/";
  return pattern;
}

// Random pattern files over a small tree, decided by us and by
// `git check-ignore`; every disagreement is reported with its patterns.
TEST(IgnorePatterns, AgreesWithGitCheckIgnore) {
  if (std::system("git --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "git is not installed";
  testing::TempTree tree;
  const char* const kDirectories[] = {"a", "ab", "ba"};
  const char* const kFiles[] = {"b", "x.ts", "a.ts", "ab"};
  std::set<std::string> directories;
  std::vector<std::string> paths;
  std::vector<std::string> level = {""};
  // Three levels of three names make 3 + 9 + 27 = 39 directories; they are listed in paths too, so
  // verdicts on directories are compared as well.
  for (int depth = 0; depth < 3; ++depth) {
    std::vector<std::string> next;
    for (const std::string& parent : level) {
      for (const char* name : kDirectories) {
        std::string path = parent.empty() ? name : parent + "/" + name;
        tree.make_directory("repo/" + path);
        directories.insert(path);
        paths.push_back(path);
        next.push_back(path);
      }
    }
    level = std::move(next);
  }
  for (const std::string& directory : std::set<std::string>(directories)) {
    for (const char* name : kFiles) {
      // "ab" is both a directory and a file name. It is a directory on the upper levels and a file
      // in the 27 deepest directories, so patterns meet it as both.
      if (directories.count(directory + "/" + name)) continue;
      tree.write("repo/" + directory + "/" + name);
      paths.push_back(directory + "/" + name);
    }
  }
  {
    // Each path ends in a NUL, as -z expects. The enclosing block closes the stream, so the list
    // is on disk before git reads it.
    std::ofstream list(tree.path("paths"), std::ios::binary);
    for (const std::string& path : paths) list << path << '\0';
  }
  // Home, XDG directory and system config are all redirected or switched off, so the excludes of
  // whoever runs the test have no say.
  std::string git = "cd '" + tree.path("repo") + "' && HOME='" + tree.root() + "' XDG_CONFIG_HOME='" + tree.root() +
                    "' GIT_CONFIG_NOSYSTEM=1 git ";
  ASSERT_EQ(std::system((git + "init -q").c_str()), 0);

  // A fixed seed repeats the same trials, though only with the same standard library, as
  // distributions may differ between libraries.
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> lines(1, 4);
  int disagreements = 0;
  for (int trial = 0; trial < 150 && disagreements < 10; ++trial) {
    std::string patterns;
    for (int i = lines(random); i > 0; --i) patterns += random_pattern(random) + "\n";
    tree.write("repo/.gitignore", patterns);
    std::string command = git + "check-ignore --no-index --stdin -z < '" + tree.path("paths") + "' > '" +
                          tree.path("ignored") + "'";
    int status = std::system(command.c_str());
    // check-ignore exits with 0 when some path is ignored and 1 when none is; higher codes are
    // errors.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= 1) << command;
    std::ifstream output(tree.path("ignored"), std::ios::binary);
    std::set<std::string> git_ignored;
    for (std::string path; std::getline(output, path, '\0');) git_ignored.insert(path);

    IgnorePatterns rules = IgnorePatterns::compile(patterns);
    for (const std::string& path : paths) {
      bool ours = ignored_in_tree(rules, path, directories);
      bool theirs = git_ignored.count(path) > 0;
      if (ours != theirs) {
        ++disagreements;
        ADD_FAILURE() << "patterns:\n" << patterns << "path " << path << (directories.count(path) ? "/" : "")
                      << ": git " << theirs << ", ours " << ours;
        // One failure for each pattern file is enough, so the limit of ten counts pattern files
        // and not paths.
        break;
      }
    }
  }
}

}  // namespace
}  // namespace brevlo
