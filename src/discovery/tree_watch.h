#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "discovery/global_excludes.h"
#include "discovery/walker.h"

namespace brevlo {

// The files of one tree, kept from one request to the next and brought up to
// date from the kernel's change events (inotify) instead of a walk: a file
// written is looked at again, a directory whose entries changed is listed
// again, one whose ignore files changed is walked again whole, and nothing
// else is touched. Whenever the events cannot be trusted (the queue
// overflowed, the watch limit was reached, a file system that sends none, the
// root moved or deleted) the tree is walked whole, as collect_files does;
// the list given is always the one collect_files would give at that moment.
//
// Rules that no event reports (those of the directories above the root, a
// repository's info/exclude, the global excludes file) are read again on
// every refresh and compared with what the walk read.
class TreeWatch {
 public:
  // Whether the kernel's events are used at all; Overflowing takes every
  // refresh for one after an overflowed queue (for tests of that path).
  enum class Mode { On, Off, Overflowing };

  TreeWatch(std::string resolved_root, GitUserEnvironment user, StatusWanted wants_status, Mode mode = Mode::On);
  ~TreeWatch();
  TreeWatch(const TreeWatch&) = delete;
  TreeWatch& operator=(const TreeWatch&) = delete;

  // The tree's files as collect_files would give them now, or null when
  // `watch`'s cancellation stopped the walk (what was pending stays pending).
  const std::vector<WalkedFile>* refresh(const WalkWatch& watch = {});

  // Changes whenever the list may have: equal generations between two
  // refreshes mean that no file of the tree changed (not only its status).
  std::uint64_t generation() const { return generation_; }

  // Why the events were not used, once per reason, for the user to read;
  // empty when there is nothing new to tell.
  std::vector<std::string> take_notices();

  const std::string& root() const { return root_; }
  // Whether the kernel's events are what the next refresh goes by.
  bool watching() const { return trusted_; }

 private:
  class Scope;
  enum class Mark { Entries, Whole };  // a directory's entries changed, or its rules

  void walk_whole(const WalkWatch& watch);
  bool take_events();
  std::string rules_above_text() const;
  void mark_changed_rules();
  void mark(const std::string& directory, Mark what);
  void distrust(const std::string& reason);
  void disable(const std::string& reason);
  void close_watch();
  void restat(const std::string& path);

  std::string root_;
  GitUserEnvironment user_;
  StatusWanted wants_status_;
  Mode mode_;
  pid_t owner_;  // the process whose descriptor this is: a forked child walks

  std::vector<WalkedFile> files_;
  std::uint64_t generation_ = 0;

  int fd_ = -1;
  bool trusted_ = false;
  std::optional<std::string> disabled_;  // why the events are never used for this tree
  std::uint64_t root_device_ = 0;
  std::uint64_t root_inode_ = 0;
  std::unordered_map<int, std::string> directory_of_;  // by watch descriptor
  std::map<std::string, int> watch_of_;               // by directory path
  std::string rules_above_;                            // above the root and the global excludes
  std::map<std::string, std::string> repository_rules_;  // by the repository top's path

  // Taken from the events, waiting for the next refresh that completes.
  std::map<std::string, Mark> marks_;
  std::set<std::string> written_;

  std::set<std::string> told_;
  std::vector<std::string> notices_;
};

}  // namespace brevlo
