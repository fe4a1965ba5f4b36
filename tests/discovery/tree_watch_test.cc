// A watched tree's files after every edit must be those a walk of the tree as
// it stands gives, statuses included, whether the kernel's events are used or
// taken for overflowed.
#include "discovery/tree_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "discovery/collect_files.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using testing::TempTree;

// Every file with its status, one line each.
std::string listing(const std::vector<WalkedFile>& files) {
  std::ostringstream text;
  for (const WalkedFile& file : files) {
    text << file.path;
    // A file without a status is listed by its path alone, so a status missing on one side shows
    // up as a difference.
    if (file.status) {
      // The inode tells a replaced file from an edited one, and the status change time moves even
      // when size and modification time are put back.
      text << " " << file.status->inode << " " << file.status->size << " " << file.status->modified_ns << " "
           << file.status->status_changed_ns;
    }
    text << "\n";
  }
  return text.str();
}

// Both the watch and the walk it is compared with get this filter, so readme.md should be in
// neither listing.
bool wants_typescript(std::string_view name) { return name.ends_with(".ts"); }

// Rewrites a file with text of the same size and gives it back its times.
void edit_keeping_size_and_time(const TempTree& tree, const std::string& relative, const std::string& text) {
  struct stat before;
  ASSERT_EQ(::stat(tree.path(relative).c_str(), &before), 0);
  // Guards the test's own data: a text of another size would make the edit easy to notice.
  ASSERT_EQ(text.size(), static_cast<std::size_t>(before.st_size));
  tree.write(relative, text);
  // utimensat takes the access time first, then the modification time. It cannot set the status
  // change time, which is what still gives the edit away.
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.path(relative).c_str(), times, 0), 0);
}

void rename_path(const TempTree& tree, const std::string& from, const std::string& to) {
  // rename does not create the folders it moves into.
  std::filesystem::create_directories(std::filesystem::path(tree.path(to)).parent_path());
  ASSERT_EQ(::rename(tree.path(from).c_str(), tree.path(to).c_str()), 0);
}

struct Step {
  const char* name;
  std::function<void(const TempTree&)> edit;
  // In the On mode this is held against whether the generation moved, not against the listing:
  // writing *.md to the global excludes leaves it true, though no name the filter wants is
  // affected.
  bool changes = true;  // whether the files of the tree change at all
};

// The tree is repo/ below the temporary folder, a git repository; home/ is
// the user's home, whose XDG git/ignore is the global excludes file.
const std::vector<Step>& steps() {
  // The order matters, as one tree goes through the whole table: the step that deletes n.ts needs
  // the one that wrote it, and sub/moved exists once d1 has been moved there. A step put in
  // between must leave what the later ones rely on.
  static const std::vector<Step> table = {
      {"nothing", [](const TempTree&) {}, false},
      {"same-size edit, times set back",
       [](const TempTree& t) { edit_keeping_size_and_time(t, "repo/a.ts", "let a = 2;\n"); }},
      {"new file at the root", [](const TempTree& t) { t.write("repo/n.ts", "let n;\n"); }},
      {"new nested directories", [](const TempTree& t) { t.write("repo/d1/d2/x.ts", "let x;\n"); }},
      {"file written below them", [](const TempTree& t) { t.write("repo/d1/d2/x.ts", "let xx;\n"); }},
      {"deleted file", [](const TempTree& t) { std::filesystem::remove(t.path("repo/n.ts")); }},
      {"renamed over a file",
       [](const TempTree& t) {
         // Writing beside the target and renaming over it gives b.ts a new inode in a single step,
         // without a moment when the name is missing.
         t.write("repo/sub/tmp.ts", "let renamed;\n");
         rename_path(t, "repo/sub/tmp.ts", "repo/sub/b.ts");
       }},
      {"directory moved within the tree", [](const TempTree& t) { rename_path(t, "repo/d1", "repo/sub/moved"); }},
      {"file written in the moved directory", [](const TempTree& t) { t.write("repo/sub/moved/d2/y.ts", "let y;\n"); }},
      {"rm -rf of a directory", [](const TempTree& t) { std::filesystem::remove_all(t.path("repo/sub/moved")); }},
      {".gitignore added below the root", [](const TempTree& t) { t.write("repo/sub/.gitignore", "b.ts\n"); }},
      {".gitignore changed", [](const TempTree& t) { t.write("repo/sub/.gitignore", "c.ts\n"); }},
      {"info/exclude changed", [](const TempTree& t) { t.write("repo/.git/info/exclude", "a.ts\n"); }},
      {"info/exclude emptied", [](const TempTree& t) { t.write("repo/.git/info/exclude", ""); }},
      {"global excludes file written", [](const TempTree& t) { t.write("home/.config/git/ignore", "*.md\n"); }},
      {".ignore above the root", [](const TempTree& t) { t.write(".ignore", "b*.ts\n"); }},
      {".ignore above the root removed", [](const TempTree& t) { std::filesystem::remove(t.path(".ignore")); }},
      {"symbolic link swapped",
       [](const TempTree& t) {
         // The link's target is relative to the folder that holds it, so "sub" means repo/sub. The
         // link then gets its final name by a rename.
         t.symlink("sub", "repo/tmp-link");
         rename_path(t, "repo/tmp-link", "repo/link");
       }},
      {"file turned into a directory",
       [](const TempTree& t) {
         std::filesystem::remove(t.path("repo/a.ts"));
         t.write("repo/a.ts/inner.ts", "let inner;\n");
       }},
      {"directory permissions removed",
       [](const TempTree& t) { ASSERT_EQ(::chmod(t.path("repo/sub").c_str(), 0), 0); }},
      {"directory permissions given back",
       [](const TempTree& t) { ASSERT_EQ(::chmod(t.path("repo/sub").c_str(), 0755), 0); }},
      {"a checkout: hundreds of files in new directories",
       [](const TempTree& t) {
         // Makes 400 files in 20 new directories in one go. Files can land in a new directory
         // before anything watches it, so a refresh that relied on events for them alone could
         // miss some.
         for (int d = 0; d < 20; ++d) {
           for (int f = 0; f < 20; ++f) {
             t.write("repo/pkg" + std::to_string(d) + "/m" + std::to_string(f) + ".ts", "let m;\n");
           }
         }
       }},
      {"root moved away, another made in its place",
       [](const TempTree& t) {
         // A watch on a directory follows it when it is renamed, while the path now leads to a
         // different directory. The refresh has to list the new one.
         rename_path(t, "repo", "old-repo");
         t.write("repo/fresh.ts", "let fresh;\n");
         t.make_directory("repo/.git/info");
       }},
      {"nothing after it all", [](const TempTree&) {}, false},
  };
  return table;
}

void build_fixture(const TempTree& tree) {
  // No git command is run: .git is a folder made by hand, with info/ in place for the steps that
  // write info/exclude.
  tree.make_directory("repo/.git/info");
  tree.make_directory("home");
  tree.write("repo/a.ts", "let a = 1;\n");
  tree.write("repo/readme.md", "# readme\n");
  tree.write("repo/sub/b.ts", "let b;\n");
  tree.write("repo/sub/c.ts", "let c;\n");
  tree.write("repo/sub/deeper/d.ts", "let d;\n");
  // The filter wants this name; it is the .gitignore written below that speaks against it.
  tree.write("repo/node_modules/m.ts", "let m;\n");
  tree.write("repo/.gitignore", "node_modules/\n");
}

TEST(TreeWatch, EveryRefreshListsTheTreeAsAWalkWould) {
  const TreeWatch::Mode modes[] = {TreeWatch::Mode::On, TreeWatch::Mode::Overflowing, TreeWatch::Mode::Off};
  for (TreeWatch::Mode mode : modes) {
    const char* mode_name = mode == TreeWatch::Mode::On ? "on" : mode == TreeWatch::Mode::Off ? "off" : "overflowing";
    // Each mode gets a fresh tree, because the steps leave theirs altered beyond reuse.
    TempTree tree;
    build_fixture(tree);
    // The home lies inside the temporary tree, where a later step writes .config/git/ignore; with
    // no XDG directory set, that is the default place.
    const GitUserEnvironment user{.home = tree.path("home"), .xdg_config_home = std::nullopt};
    const std::string root = tree.path("repo");
    TreeWatch watch(root, user, wants_typescript, mode);
    const std::vector<WalkedFile>* files = watch.refresh();
    ASSERT_NE(files, nullptr);
    // Compared before the first edit, so a wrong starting list is not blamed on a step. An ASSERT
    // is used because the later comparisons build on it.
    ASSERT_EQ(listing(*files), listing(collect_files(root, user, wants_typescript))) << mode_name;
    EXPECT_EQ(watch.watching(), mode != TreeWatch::Mode::Off) << mode_name;

    for (const Step& step : steps()) {
      SCOPED_TRACE(std::string(mode_name) + ", step: " + step.name);
      // Read before the edit, so that the comparison below covers just this step's refresh.
      const std::uint64_t generation = watch.generation();
      step.edit(tree);
      files = watch.refresh();
      ASSERT_NE(files, nullptr);
      // The expected list comes from a new walk after each edit, so the table of steps needs no
      // lists of its own.
      EXPECT_EQ(listing(*files), listing(collect_files(root, user, wants_typescript)));
      // Only a watch that is trusted may say that nothing changed.
      if (mode == TreeWatch::Mode::On) {
        EXPECT_EQ(watch.generation() != generation, step.changes);
      } else {
        // Without events to go by, the tree is taken as changed even after a step that does
        // nothing.
        EXPECT_NE(watch.generation(), generation);
      }
    }
    const std::vector<std::string> notices = watch.take_notices();
    const std::string moved = root + ": the root was moved or deleted; walking it again";
    // The overflow is met in the earlier steps and the moved root near the end, which gives the
    // order of the two notices.
    if (mode == TreeWatch::Mode::Overflowing) {
      // Each told once, however often it happened.
      EXPECT_EQ(notices, (std::vector<std::string>{
                             root + ": its change events overflowed the kernel's queue; walking it again", moved}));
    } else if (mode == TreeWatch::Mode::On) {
      // The kernel's events served every other step.
      EXPECT_EQ(notices, std::vector<std::string>{moved});
    } else {
      // With no watch there is nothing to lose, so there is nothing to tell.
      EXPECT_TRUE(notices.empty());
    }
  }
}

// A refresh stopped by its cancellation gives nothing and loses nothing: the
// changes it had taken are there for the next.
TEST(TreeWatch, ACancelledRefreshKeepsWhatItTook) {
  TempTree tree;
  build_fixture(tree);
  const GitUserEnvironment user{.home = tree.path("home"), .xdg_config_home = std::nullopt};
  const std::string root = tree.path("repo");
  TreeWatch watch(root, user, wants_typescript);
  ASSERT_NE(watch.refresh(), nullptr);

  // One file goes into a directory already known and one into a new directory, so the interrupted
  // refresh has both kinds of change to keep.
  tree.write("repo/sub/new.ts", "let n;\n");
  tree.write("repo/more/m.ts", "let m;\n");
  CancellationFlag flag;
  // Raised before the refresh starts, so the outcome does not depend on timing.
  flag.raise();
  // A null result stands for a cancelled refresh, not for an empty tree.
  EXPECT_EQ(watch.refresh(WalkWatch{.cancellation = &flag}), nullptr);
  const std::vector<WalkedFile>* files = watch.refresh();
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(listing(*files), listing(collect_files(root, user, wants_typescript)));
  // Looks for the file by name as well, since the comparison above would also hold if both sides
  // lacked it.
  EXPECT_NE(listing(*files).find("more/m.ts"), std::string::npos);
}

}  // namespace
}  // namespace brevlo
