// The repository's history, seen from outside: runs of the built program on
// a git repository made by the test, with BREVLO_HISTORY unset, off and on.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/run_binary.h"
#include "support/git_repository.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using namespace brevlo::testing;

// Settings in `extra` are added after HOME, which points into the temporary tree so that the
// default cache folder under ~ would land there too. The small budget matters: the first test
// needs partner.py to be left out unless history favours it, and a larger budget could let it in
// regardless. The exit status is left for the caller to check.
Finished map(const TempTree& home, const std::string& root, const std::vector<std::string>& extra) {
  Launch launch;
  launch.executable = BREVLO_BINARY;
  launch.argv = {"brevlo", "map", "--json", "-b", "130", "-p", root};
  launch.env = {"HOME=" + home.root()};
  launch.env.insert(launch.env.end(), extra.begin(), extra.end());
  return run_binary(launch);
}

TEST(HistoryBinary, AFocusFilesPartnersAreInTheMapOnlyWhenAskedFor) {
  if (!GitRepository::git_installed()) GTEST_SKIP() << "git is not installed";
  TempTree tree;
  GitRepository repository(tree, "r");
  make_partner_project(tree, repository);
  // Shared by the last three cases, so their order counts: the first of them fills the folder and
  // the next one finds the history there.
  const std::string cache = "BREVLO_CACHE_DIR=" + tree.path("cache");
  struct Case {
    const char* name;
    std::string root;
    // Paths in BREVLO_FOCUS are given relative to the mapped root, hence src/focus.py for r but
    // focus.py for r/src.
    std::vector<std::string> settings;
    bool partner_shown;
  } cases[] = {
      {"unset", tree.path("r"), {"BREVLO_FOCUS=src/focus.py", "BREVLO_CACHE_DIR=off"}, false},
      {"off", tree.path("r"), {"BREVLO_FOCUS=src/focus.py", "BREVLO_HISTORY=off", "BREVLO_CACHE_DIR=off"}, false},
      {"on", tree.path("r"), {"BREVLO_FOCUS=src/focus.py", "BREVLO_HISTORY=on", "BREVLO_CACHE_DIR=off"}, true},
      {"on, read on the one thread",
       tree.path("r"),
       {"BREVLO_FOCUS=src/focus.py", "BREVLO_HISTORY=on", "BREVLO_CACHE_DIR=off", "BREVLO_THREADS=1"},
       true},
      {"on, kept on disk", tree.path("r"), {"BREVLO_FOCUS=src/focus.py", "BREVLO_HISTORY=on", cache}, true},
      {"on, found on disk", tree.path("r"), {"BREVLO_FOCUS=src/focus.py", "BREVLO_HISTORY=on", cache}, true},
      {"on, a subfolder mapped", tree.path("r/src"), {"BREVLO_FOCUS=focus.py", "BREVLO_HISTORY=on", cache}, true},
  };
  // Output of the first run that shows the partner; the later ones on the same root must equal it
  // byte for byte.
  std::string with_history;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Finished run = map(tree, c.root, c.settings);
    // An assertion rather than an expectation, since later cases build on the cache that an
    // earlier run leaves behind.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("partner.py") != std::string::npos, c.partner_shown) << run.out;
    // The subfolder's map has another root and other paths, so it cannot equal the reference; runs
    // without history have nothing to compare either.
    if (c.root != tree.path("r") || !c.partner_shown) continue;
    // The same map however the history was found.
    if (with_history.empty()) with_history = run.out;
    EXPECT_EQ(run.out, with_history);
  }
}

// Under the declarations ranking (a map without a focus), or without a
// repository that has a history to read, asking for history changes nothing;
// a broken repository is no failure.
TEST(HistoryBinary, WithNothingToReadTheMapIsAsWithout) {
  if (!GitRepository::git_installed()) GTEST_SKIP() << "git is not installed";
  TempTree tree;
  GitRepository repository(tree, "r");
  make_partner_project(tree, repository);
  const std::vector<std::string> focus{"BREVLO_FOCUS=src/focus.py", "BREVLO_CACHE_DIR=off"};
  // The reference for the damaged repositories, taken while the repository is still whole and with
  // BREVLO_HISTORY unset.
  const Finished plain = map(tree, tree.path("r"), focus);
  ASSERT_EQ(plain.status, 0);
  const Finished unfocused = map(tree, tree.path("r"), {"BREVLO_CACHE_DIR=off"});
  ASSERT_EQ(unfocused.status, 0);
  EXPECT_EQ(map(tree, tree.path("r"), {"BREVLO_CACHE_DIR=off", "BREVLO_HISTORY=on"}).out, unfocused.out);

  // The damages build on one another and must run in this order: the last removes the .git file
  // that the second one wrote, and std::filesystem::remove would fail on a folder that still has
  // contents.
  struct Case {
    const char* name;
    std::function<void()> damage;
  } cases[] = {
      {"a corrupt HEAD", [&] { tree.write("r/.git/HEAD", "nonsense"); }},
      {"a .git file pointing nowhere",
       [&] {
         // The folder has to go first, as a file cannot be written under a name that a folder
         // holds.
         std::filesystem::remove_all(tree.path("r/.git"));
         tree.write("r/.git", "gitdir: /nonexistent/brevlo\n");
       }},
      {"no repository", [&] { std::filesystem::remove(tree.path("r/.git")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    // A fresh copy each time, so the added setting does not pile up in `focus`.
    std::vector<std::string> settings = focus;
    settings.push_back("BREVLO_HISTORY=on");
    const Finished run = map(tree, tree.path("r"), settings);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, plain.out);
  }
}

}  // namespace
}  // namespace brevlo
