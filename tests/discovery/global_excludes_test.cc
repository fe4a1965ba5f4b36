/*
 * Checks where git's user-wide excludes file is looked for: which path a git config text sets
 * under core, and which default applies for a given home and XDG configuration directory.
 */
#include "discovery/global_excludes.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brevlo {
namespace {

TEST(GlobalExcludes, ReadsCoreExcludesFileLikeGitConfig) {
  // Section and key names ignore case, and the last setting wins. A backslash at a line's end
  // joins the next line, so "/a\" and "/b" give /a/b.
  struct Case {
    std::string config;
    std::optional<std::string> expected;
  } cases[] = {
      {"[core]\n\texcludesfile = /a/b\n", "/a/b"},
      {"[CORE]\nExcludesFile=/a/b", "/a/b"},
      {"[core]\nexcludesfile = /first\nexcludesfile = /second\n", "/second"},
      {"[user]\nexcludesfile = /not-core\n", std::nullopt},
      {"[core \"sub\"]\nexcludesfile = /not-core\n", std::nullopt},
      {"[core]\n[user]\nexcludesfile = /not-core\n", std::nullopt},
      {"[core]\nexcludesfile = \"/with space\" # comment\n", "/with space"},
      {"[core]\nexcludesfile = /a ; comment\n", "/a"},
      {"[core]\nexcludesfile = /a\\\\b\n", "/a\\b"},
      {"[core]\nexcludesfile = /a\\\n/b\n", "/a/b"},
      {"# [core]\n; excludesfile = /x\n", std::nullopt},
      {"[core] excludesfile = /same-line\n", "/same-line"},
      {"[core]\nexcludesfiles = /other-key\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(excludes_file_setting(c.config), c.expected) << c.config;
}

TEST(GlobalExcludes, DefaultsUnderTheConfigurationDirectory) {
  // These homes do not exist, so no config file in them can name another path.
  EXPECT_EQ(global_excludes_path({"/nonexistent-home", std::nullopt}), "/nonexistent-home/.config/git/ignore");
  // An empty XDG directory counts as unset; with no home either, there is no path at all.
  EXPECT_EQ(global_excludes_path({"/nonexistent-home", ""}), "/nonexistent-home/.config/git/ignore");
  EXPECT_EQ(global_excludes_path({"/nonexistent-home", "/nonexistent-xdg"}), "/nonexistent-xdg/git/ignore");
  EXPECT_EQ(global_excludes_path({std::nullopt, std::nullopt}), std::nullopt);
}

}  // namespace
}  // namespace brevlo
