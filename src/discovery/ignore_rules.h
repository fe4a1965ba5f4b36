#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/ignore_pattern.h"

namespace brevlo {

// Which of the entries that steer the ignore rules a directory holds.
struct RuleFiles {
  bool dot_ignore = false;  // .ignore
  bool gitignore = false;   // .gitignore
  bool git = false;         // .git, a directory or a file
  bool git_file = false;    // .git is a file (linked worktree, submodule)
  bool jj = false;          // .jj

  // Records the directory entry `name` (of type `d_type` as the directory
  // read gave it) if it is one of them. Links are followed, as git does.
  void note(int dir_fd, std::string_view name, unsigned char d_type);

  // What a directory holds, found by asking for each name (for directories
  // that are not listed, those above the root).
  static RuleFiles probe(int dir_fd);
};

// The ignore files of one directory, compiled.
struct DirectoryRules {
  // Bytes at the front of a full path below the directory that name the
  // directory and its '/': what is left is the path relative to it.
  std::size_t prefix_length = 0;
  bool repository_top = false;  // holds .git or .jj
  IgnorePatterns dot_ignore;
  IgnorePatterns gitignore;
  IgnorePatterns exclude;  // the repository's info/exclude, at its top only
};

// Reads the ignore files of the directory open at `dir_fd` whose full path is
// `path`. Files that cannot be read contribute nothing.
DirectoryRules read_directory_rules(int dir_fd, std::string_view path, const RuleFiles& files);

// Everything the rules of the directory open at `dir_fd` are read from, as
// one text: which of the steering entries it holds and the texts of its
// ignore files and of its repository's info/exclude. Equal texts give equal
// rules, so a watcher compares them to learn whether rules it cannot watch
// (above the root, inside a git directory) have changed.
std::string directory_rules_text(int dir_fd);

// The rules in force for the directory a walk is in: those of every directory
// from the file-system root down to it, and the global excludes.
class IgnoreRules {
 public:
  explicit IgnoreRules(IgnorePatterns global_excludes) : global_excludes_(std::move(global_excludes)) {}

  void enter(DirectoryRules rules);
  void leave();

  // Whether the entry `full_path`, directly inside the innermost entered
  // directory, is ignored. `.ignore` files decide first, then `.gitignore`
  // files up to the repository's top, then info/exclude, then the global
  // excludes; within each, the deepest file with a matching pattern.
  bool is_ignored(std::string_view full_path, bool is_dir) const;

 private:
  std::vector<DirectoryRules> directories_;
  std::size_t repository_tops_ = 0;
  IgnorePatterns global_excludes_;
};

}  // namespace brevlo
