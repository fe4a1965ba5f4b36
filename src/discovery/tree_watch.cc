/*
 * Keeps a sorted list of the files below a root current by walking again just the directories that
 * inotify events or changed rule texts point at. refresh() drives it: take_events() turns the
 * queue into marks_ (directories to list again) and written_ (files to stat again),
 * mark_changed_rules() adds directories whose rule texts differ, and a Scope steers
 * collect_files() and registers watches. directory_of_ and watch_of_ map watch descriptors to
 * paths and back and must change together. When trusted_ is false the next refresh walks
 * everything; once disabled_ is set, every refresh does so without watches.
 */
#include "discovery/tree_watch.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>
#include <utility>

#include "discovery/collect_files.h"
#include "discovery/ignore_rules.h"

namespace brevlo {
namespace {

// The last three are flags, not events: the add fails if the path is no longer a directory or has
// become a link, and unlinked children stop reporting.
constexpr std::uint32_t kWatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                         IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                         IN_DONT_FOLLOW | IN_EXCL_UNLINK;

// File systems whose changes made elsewhere (another machine, a user-space
// server) reach no local watch.
bool sends_no_events(const struct statfs& status) {
  switch (static_cast<unsigned long>(status.f_type)) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xff534d42UL:  // CIFS
    case 0xfe534d42UL:  // SMB2
    case 0x65735546UL:  // FUSE
    case V9FS_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case 0x00c36400UL:  // Ceph
    case 0x47504653UL:  // GPFS
    case 0x0bd00bd0UL:  // Lustre
      return true;
    default:
      return false;
  }
}

// The names whose change re-decides the rules of their directory.
bool steers_rules(std::string_view name) {
  return name == ".gitignore" || name == ".ignore" || name == ".git" || name == ".jj";
}

// An empty `name` gives the directory with a trailing slash, the prefix form used to find paths
// below it; `directory` must not be empty.
std::string child_path(std::string_view directory, std::string_view name) {
  std::string path(directory);
  if (path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

// "/a/b" gives "/a" and "/a" gives "/", but "/" gives itself, so a loop climbing with this needs
// its own stop.
std::string_view parent_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {};
  return slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
}

std::string_view name_of(std::string_view path) { return path.substr(path.rfind('/') + 1); }

std::string rules_text_at(const std::string& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Cannot equal a readable directory's text, which starts with 'g' or '-', so appearing or
  // vanishing shows as a change.
  if (fd < 0) return "absent";
  std::string text = directory_rules_text(fd);
  ::close(fd);
  return text;
}

}  // namespace

// Steers the walks of one TreeWatch and watches what they list. A whole walk
// asks nothing; a partial one takes the marked directories as the events
// left them and keeps, unlisted, every directory nothing changed in.
class TreeWatch::Scope final : public WalkScope {
 public:
  Scope(TreeWatch& tree, bool whole) : tree_(tree), whole_(whole) {}

  Part part(const std::string& directory) override {
    if (whole_) return Part::Whole;
    if (auto marked = tree_.marks_.find(directory); marked != tree_.marks_.end()) {
      return marked->second == Mark::Whole ? Part::Whole : Part::Files;
    }
    const std::string below = child_path(directory, "");
    // marks_ is ordered, so the first key not below "/r/a/" tells whether there is a mark under
    // "/r/a"; the slash keeps "/r/ab" out.
    if (auto next = tree_.marks_.lower_bound(below); next != tree_.marks_.end() && next->first.starts_with(below)) {
      through_.insert(directory);
      return Part::Through;
    }
    // A directory no earlier walk listed is new to the tree.
    if (!tree_.watch_of_.contains(directory)) return Part::Whole;
    kept_.insert(directory);
    return Part::Skip;
  }

  void listing(const std::string& directory, int fd) override {
    // Recorded even when no watch can be added, because still_stands() relies on it to tell fresh
    // findings from earlier ones.
    listed_.insert(directory);
    if (tree_.fd_ < 0 || permanent_failure_) return;
    struct stat status;
    if (::fstat(fd, &status) == 0 && checked_devices_.insert(status.st_dev).second) {
      struct statfs system;
      if (::fstatfs(fd, &system) == 0 && sends_no_events(system)) {
        permanent_failure_ = directory + " is on a file system that sends no change events";
        return;
      }
    }
    // inotify gives a directory it already watches the same descriptor again, so listing one anew
    // adds no second watch.
    const int wd = ::inotify_add_watch(tree_.fd_, directory.c_str(), kWatchedEvents);
    if (wd < 0) {
      if (errno == ENOSPC || errno == ENOMEM) {
        permanent_failure_ = "the limit of watched directories was reached (fs.inotify.max_user_watches)";
      } else if (directory == tree_.root_) {
        failure_ = "the root could not be watched";
      }
      // Any other directory that vanished or turned unreadable since it was
      // opened did so with an event in its parent, which is watched.
      return;
    }
    auto [known, added] = tree_.directory_of_.try_emplace(wd, directory);
    if (!added && known->second != directory) {
      // The same directory under another path: moved (the old path is
      // gone), or reachable twice (a bind mount), which one watch cannot
      // tell apart.
      struct stat old;
      if (listed_.contains(known->second) ||
          (::stat(known->second.c_str(), &old) == 0 && old.st_dev == status.st_dev && old.st_ino == status.st_ino)) {
        permanent_failure_ = "a directory is reachable by two paths (" + known->second + ")";
        return;
      }
      // The old path may by now hold another directory with its own descriptor; that entry must
      // survive.
      if (auto old_path = tree_.watch_of_.find(known->second);
          old_path != tree_.watch_of_.end() && old_path->second == wd) {
        tree_.watch_of_.erase(old_path);
      }
      known->second = directory;
    }
    auto [path, inserted] = tree_.watch_of_.try_emplace(directory, wd);
    if (!inserted && path->second != wd) {
      // Another directory stood here before: its watch reports nothing of
      // this tree any more.
      ::inotify_rm_watch(tree_.fd_, path->second);
      // Removing a watch queues IN_IGNORED for it; with the descriptor gone from this map,
      // take_events() skips that and other late events.
      tree_.directory_of_.erase(path->second);
      path->second = wd;
    }
  }

  void repository_top(const std::string& directory) override {
    tree_.repository_rules_[directory] = rules_text_at(directory);
  }

  // Whether what an earlier walk found at `path` (a file when `file`, else a
  // directory) still stands after this partial walk: it lies where the walk
  // kept the earlier findings rather than listing again.
  bool still_stands(std::string_view path, bool file) const {
    // The nearest ancestor that was kept or listed decides. With "/r" listed and "/r/a" kept,
    // "/r/a/b/f" climbs to "/r/a" and stands, while "/r/gone/f" climbs to "/r" and is dropped.
    std::string_view directory = file ? parent_of(path) : path;
    if (file && through_.contains(directory)) return true;
    if (!file && listed_.contains(directory)) return true;
    for (; !directory.empty(); directory = parent_of(directory)) {
      if (kept_.contains(directory)) return true;
      if (listed_.contains(directory)) return false;
      // The root is the last one looked at; parent_of("/") would otherwise repeat for ever.
      if (directory.size() <= tree_.root_.size()) return false;
    }
    return false;
  }

  const std::optional<std::string>& failure() const { return failure_; }
  const std::optional<std::string>& permanent_failure() const { return permanent_failure_; }

 private:
  TreeWatch& tree_;
  bool whole_;
  std::set<std::string, std::less<>> listed_;
  std::set<std::string, std::less<>> kept_;     // not entered: their earlier findings hold
  std::set<std::string, std::less<>> through_;  // listed for rules only: their own files hold
  std::set<dev_t> checked_devices_;
  std::optional<std::string> failure_;
  std::optional<std::string> permanent_failure_;
};

TreeWatch::TreeWatch(std::string resolved_root, GitUserEnvironment user, StatusWanted wants_status, Mode mode)
    : root_(std::move(resolved_root)),
      user_(std::move(user)),
      wants_status_(std::move(wants_status)),
      mode_(mode),
      owner_(::getpid()) {
  if (mode_ == Mode::Off) disabled_ = "watching is off";
}

TreeWatch::~TreeWatch() {
  if (fd_ >= 0) ::close(fd_);
}

// Gives a pointer to files_, whose content a later call may replace, or null when cancelled, in
// which case files_ keeps its earlier content. generation_ stays the same when no change was
// noticed.
const std::vector<WalkedFile>* TreeWatch::refresh(const WalkWatch& watch) {
  // The descriptor is shared with a forked child: its reads would take the
  // parent's events.
  if (disabled_ || ::getpid() != owner_) {
    std::vector<WalkedFile> files =
        collect_files(root_, user_, wants_status_, WalkWatch{watch.progress, watch.cancellation});
    if (cancelled(watch.cancellation)) return nullptr;
    files_ = std::move(files);
    ++generation_;
    return &files_;
  }
  if (trusted_) {
    struct stat status;
    // Renaming a directory above the root sends the root no event, so its path is compared with
    // the device and inode seen at the last whole walk.
    if (::stat(root_.c_str(), &status) != 0 || status.st_dev != root_device_ || status.st_ino != root_inode_) {
      distrust("the root was moved or deleted");
    } else if (take_events()) {
      if (mode_ == Mode::Overflowing) distrust("its change events overflowed the kernel's queue");
    }
  }
  if (trusted_) mark_changed_rules();
  if (!trusted_) {
    walk_whole(watch);
    if (cancelled(watch.cancellation)) return nullptr;
    return &files_;
  }
  if (marks_.empty() && written_.empty()) return &files_;

  if (!marks_.empty()) {
    Scope scope(*this, false);
    std::vector<WalkedFile> found =
        collect_files(root_, user_, wants_status_, WalkWatch{watch.progress, watch.cancellation, &scope});
    // The marks stay for the next refresh; watches added meanwhile only
    // report more.
    if (cancelled(watch.cancellation)) return nullptr;
    // From here on files_ is moved from, so a cancelled walk has to leave before this point.
    std::vector<WalkedFile> files;
    files.reserve(files_.size() + found.size());
    auto order = [](const WalkedFile& a, const WalkedFile& b) { return component_order(a.path, b.path); };
    std::vector<WalkedFile> kept;
    kept.reserve(files_.size());
    for (WalkedFile& file : files_) {
      if (scope.still_stands(file.path, true)) kept.push_back(std::move(file));
    }
    // Both inputs must be in component_order, since restat() searches the result by bisection; the
    // kept files still have the order of files_.
    std::merge(std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()),
               std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()),
               std::back_inserter(files), order);
    files_ = std::move(files);
    // Done before disable(), whose close_watch() empties written_, and after the merge, so that
    // the lookups run on the new list.
    for (const std::string& path : written_) restat(path);
    written_.clear();
    // Watches on directories that were deleted or are no longer walked go, so their events stop
    // marking paths.
    for (auto watched = watch_of_.begin(); watched != watch_of_.end();) {
      if (scope.still_stands(watched->first, false)) {
        ++watched;
        continue;
      }
      ::inotify_rm_watch(fd_, watched->second);
      directory_of_.erase(watched->second);
      watched = watch_of_.erase(watched);
    }
    if (scope.permanent_failure()) {
      disable(*scope.permanent_failure());
    } else if (scope.failure()) {
      distrust(*scope.failure());
    }
  }
  for (const std::string& path : written_) restat(path);
  marks_.clear();
  written_.clear();
  ++generation_;
  return &files_;
}

void TreeWatch::walk_whole(const WalkWatch& watch) {
  // A new descriptor: no event or watch of an earlier one can linger.
  close_watch();
  struct stat root;
  const bool directory = ::stat(root_.c_str(), &root) == 0 && S_ISDIR(root.st_mode);
  // A root that is a file is cheaper to look at than to watch.
  if (directory) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
      const bool limit = errno == EMFILE;
      disable(limit ? "the limit of watched trees was reached (fs.inotify.max_user_instances)"
                    : "the kernel gave no watch");
    }
    // Taken before the walk, so that a root replaced or a rule changed above it meanwhile shows as
    // a difference at the next refresh.
    root_device_ = root.st_dev;
    root_inode_ = root.st_ino;
    rules_above_ = rules_above_text();
  }
  Scope scope(*this, true);
  std::vector<WalkedFile> files =
      collect_files(root_, user_, wants_status_, WalkWatch{watch.progress, watch.cancellation, fd_ >= 0 ? &scope : nullptr});
  if (cancelled(watch.cancellation)) {
    close_watch();
    return;
  }
  files_ = std::move(files);
  ++generation_;
  // A root that is a file ends here with trusted_ false, so each refresh walks it again.
  if (fd_ < 0) return;
  if (scope.permanent_failure()) {
    disable(*scope.permanent_failure());
  } else if (scope.failure()) {
    distrust(*scope.failure());
  } else {
    trusted_ = true;
  }
}

// Empties the queue into marks_ and written_ and tells whether the tree is still trusted. Loss of
// events or of the root is acted on after the queue is drained.
bool TreeWatch::take_events() {
  alignas(struct inotify_event) char buffer[64 * 1024];
  bool overflowed = false;
  bool root_lost = false;
  while (true) {
    const ssize_t length = ::read(fd_, buffer, sizeof buffer);
    if (length < 0 && errno == EINTR) continue;
    if (length <= 0) break;  // EAGAIN: every event is taken
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + at);
      // Records vary in length: a 16-byte header and `len` bytes of name padded with NULs, so
      // "a.txt" takes 32 in all. Advancing first lets every `continue` below move on.
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
      if ((event->mask & IN_Q_OVERFLOW) != 0) {
        overflowed = true;
        continue;
      }
      auto found = directory_of_.find(event->wd);
      if (found == directory_of_.end()) continue;  // a watch dropped since
      const std::string directory = found->second;
      // The kernel no longer holds this watch. The path's entry goes only if it still names this
      // descriptor, as the path may have a newer watch.
      if ((event->mask & IN_IGNORED) != 0) {
        root_lost = root_lost || directory == root_;
        if (auto path = watch_of_.find(directory); path != watch_of_.end() && path->second == event->wd) {
          watch_of_.erase(path);
        }
        directory_of_.erase(found);
        continue;
      }
      if ((event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) != 0) {
        // Below the root, the parent's own event says what became of it.
        root_lost = root_lost || directory == root_;
        if ((event->mask & IN_UNMOUNT) != 0) mark(directory, Mark::Whole);
        continue;
      }
      if (event->len == 0) {
        // The directory's own permissions: whether it can still be listed.
        if ((event->mask & IN_ATTRIB) != 0) mark(directory, Mark::Whole);
        continue;
      }
      const std::string_view name(event->name);
      const std::string path = child_path(directory, name);
      const bool is_directory = (event->mask & IN_ISDIR) != 0;
      if (steers_rules(name)) {
        mark(directory, Mark::Whole);
      } else if ((event->mask & (IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO)) != 0) {
        mark(directory, Mark::Entries);
        // A directory may arrive with content, or replace one of the same name whose old entry in
        // watch_of_ would make part() skip it.
        if (is_directory && (event->mask & (IN_CREATE | IN_MOVED_TO)) != 0) mark(path, Mark::Whole);
      } else if (is_directory) {
        mark(path, Mark::Whole);
      } else {
        // Content or attributes of a file changed: its status may be stale, but its place in the
        // list is not.
        written_.insert(path);
      }
    }
  }
  if (overflowed) {
    distrust("its change events overflowed the kernel's queue");
  } else if (root_lost) {
    distrust("the root was moved or deleted");
  }
  return trusted_;
}

std::string TreeWatch::rules_above_text() const {
  std::string text = global_excludes_text(user_);
  // For "/a/b" this visits "/" and "/a"; the root's own rule files are left to its watch.
  for (std::size_t slash = 0; slash != std::string::npos && slash < root_.size(); slash = root_.find('/', slash + 1)) {
    const std::string ancestor = slash == 0 ? std::string("/") : root_.substr(0, slash);
    text.push_back('\n');
    text.append(ancestor);
    text.push_back('\n');
    text.append(rules_text_at(ancestor));
  }
  return text;
}

// Some rule sources lie outside the watches (above the root, info/exclude), so the texts are read
// at each trusted refresh and compared; storing the new text makes one change mark once.
void TreeWatch::mark_changed_rules() {
  if (std::string above = rules_above_text(); above != rules_above_) {
    rules_above_ = std::move(above);
    mark(root_, Mark::Whole);
  }
  for (auto& [top, text] : repository_rules_) {
    if (std::string now = rules_text_at(top); now != text) {
      text = std::move(now);
      mark(top, Mark::Whole);
    }
  }
}

// Whole outranks Entries whatever order the events came in.
void TreeWatch::mark(const std::string& directory, Mark what) {
  auto [found, added] = marks_.try_emplace(directory, what);
  if (!added && what == Mark::Whole) found->second = Mark::Whole;
}

// A path not in the list, being new or ignored, is left alone; a new file comes in through the
// mark on its directory.
void TreeWatch::restat(const std::string& path) {
  auto found = std::lower_bound(files_.begin(), files_.end(), path,
                                [](const WalkedFile& file, const std::string& p) { return component_order(file.path, p); });
  if (found == files_.end() || found->path != path) return;
  if (wants_status_ == nullptr || !wants_status_(name_of(path))) return;
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
    found->status = file_status_of(status);
  } else {
    found->status.reset();
  }
}

// Leaves the descriptor open, as walk_whole() replaces it. told_ limits each reason to one notice.
void TreeWatch::distrust(const std::string& reason) {
  trusted_ = false;
  if (told_.insert(reason).second) notices_.push_back(root_ + ": " + reason + "; walking it again");
}

// Nothing here clears disabled_ again, so refresh() takes its plain walk from now on.
void TreeWatch::disable(const std::string& reason) {
  close_watch();
  disabled_ = reason;
  if (told_.insert(reason).second) notices_.push_back(root_ + ": " + reason + "; its requests walk it");
}

// files_ is kept, so a cancelled whole walk does not lose the earlier list.
void TreeWatch::close_watch() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  trusted_ = false;
  directory_of_.clear();
  watch_of_.clear();
  repository_rules_.clear();
  marks_.clear();
  written_.clear();
}

std::vector<std::string> TreeWatch::take_notices() { return std::exchange(notices_, {}); }

}  // namespace brevlo
