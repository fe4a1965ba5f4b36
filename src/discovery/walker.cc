#include "discovery/walker.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <utility>

#include "common/file_reading.h"
#include "discovery/ignore_rules.h"

namespace brevlo {
namespace {

// Directories on the current path keep their descriptor open so that their
// subdirectories are opened relative to them (no full path, so no PATH_MAX
// limit). Past this many, the outermost ones are closed and later reopened
// through "..", which keeps any depth within the descriptor limit.
constexpr std::size_t kMaxOpenDirectories = 32;

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// One directory on the current path.
struct Frame {
  int fd = -1;  // -1 once closed to save descriptors
  std::size_t path_length = 0;
  std::vector<std::pair<std::string, WalkScope::Part>> subdirectories;  // still to visit
  dev_t device = 0;  // identity, kept when the descriptor is closed early
  ino_t inode = 0;

  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

struct Entry {
  std::size_t name_offset;
  std::size_t name_length;
  unsigned char type;
};

class Walk {
  using Part = WalkScope::Part;

 public:
  Walk(const std::string& root, const GitUserEnvironment& user, StatusWanted wants_status, const WalkWatch& watch)
      : path_(root), rules_(global_excludes(user)), wants_status_(wants_status), watch_(watch) {}

  ~Walk() {
    for (Frame& frame : frames_) frame.close();
  }

  std::vector<WalkedFile> run() {
    int root_fd = ::open(path_.c_str(), kDirectoryFlags);
    if (root_fd < 0) {
      struct stat status;
      if (errno == ENOTDIR && ::lstat(path_.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        WalkedFile& file = files_.emplace_back(WalkedFile{path_, std::nullopt});
        if (wants_status_ != nullptr && wants_status_(path_)) file.status = file_status_of(status);
      }
      return std::move(files_);
    }
    enter_ancestors();
    const Part root_part = watch_.scope != nullptr ? watch_.scope->part(path_) : Part::Whole;
    if (root_part == Part::Skip) {
      ::close(root_fd);
      return std::move(files_);
    }
    enter(root_fd, root_part);
    while (!frames_.empty()) {
      if (cancelled(watch_.cancellation)) break;
      Frame& top = frames_.back();
      if (top.subdirectories.empty()) {
        leave();
        continue;
      }
      auto [name, part] = std::move(top.subdirectories.back());
      top.subdirectories.pop_back();
      path_.resize(top.path_length);
      append_component(name);
      int fd = ::openat(top.fd, name.c_str(), kDirectoryFlags);
      if (fd >= 0) enter(fd, part);
    }
    return std::move(files_);
  }

 private:
  static IgnorePatterns global_excludes(const GitUserEnvironment& user) {
    auto path = global_excludes_path(user);
    if (!path) return {};
    Result<std::string> text = read_regular_file(AT_FDCWD, path->c_str());
    if (!text) return {};
    return IgnorePatterns::compile(*text);
  }

  void append_component(std::string_view name) {
    if (path_.back() != '/') path_.push_back('/');
    path_.append(name);
  }

  // The ignore files of every directory above the root count as well.
  void enter_ancestors() {
    std::string root = path_;
    if (root == "/") return;
    for (std::size_t slash = 0; slash != std::string::npos && slash < root.size(); slash = root.find('/', slash + 1)) {
      std::string ancestor = slash == 0 ? std::string("/") : root.substr(0, slash);
      int fd = ::open(ancestor.c_str(), kDirectoryFlags);
      if (fd < 0) continue;
      rules_.enter(read_directory_rules(fd, ancestor, RuleFiles::probe(fd)));
      ::close(fd);
    }
  }

  // Lists the directory open at `fd` (whose path is `path_`), yields its
  // regular files and queues its subdirectories, under its own rules; as
  // much of that as `part` asks.
  //
  // The listing is read with getdents64 into storage kept for the whole walk:
  // a directory stream would cost an allocation and three more system calls
  // per directory (a status and two descriptor flags), a fifth of a walk's
  // time where system calls are dear.
  void enter(int fd, Part part) {
    if (watch_.scope != nullptr) watch_.scope->listing(path_, fd);
    RuleFiles rule_files;
    names_.clear();
    entries_.clear();
    while (true) {
      const ssize_t length = ::getdents64(fd, listing_.data(), listing_.size());
      if (length <= 0) break;  // the end, or an error: keep what was read
      for (ssize_t at = 0; at < length;) {
        const auto* item = reinterpret_cast<const struct dirent64*>(listing_.data() + at);
        at += item->d_reclen;
        std::string_view name = item->d_name;
        if (name == "." || name == "..") continue;
        entries_.push_back(Entry{names_.size(), name.size(), item->d_type});
        names_.append(name);
        names_.push_back('\0');
        if (name.front() == '.') rule_files.note(fd, name, item->d_type);
      }
    }

    Frame frame;
    frame.fd = fd;
    frame.path_length = path_.size();
    // Told before its rules are read, so that a watcher's own reading of them
    // is never newer than the walk's.
    if (rule_files.git && watch_.scope != nullptr) watch_.scope->repository_top(path_);
    rules_.enter(read_directory_rules(fd, path_, rule_files));
    for (const Entry& entry : entries_) {
      const char* name = names_.data() + entry.name_offset;
      bool is_dir = entry.type == DT_DIR;
      bool is_file = entry.type == DT_REG;
      struct stat status;
      bool have_status = false;
      if (entry.type == DT_UNKNOWN) {
        // Only some file systems leave the type out of the listing.
        if (::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) != 0) continue;
        is_dir = S_ISDIR(status.st_mode);
        is_file = S_ISREG(status.st_mode);
        have_status = true;
      }
      if (!is_dir && !is_file) continue;
      if (is_file && part == Part::Through) continue;
      append_component(std::string_view(name, entry.name_length));
      if (!rules_.is_ignored(path_, is_dir)) {
        if (is_dir) {
          const Part below = part == Part::Whole ? Part::Whole : watch_.scope->part(path_);
          if (below != Part::Skip) frame.subdirectories.emplace_back(std::string(name, entry.name_length), below);
        } else {
          WalkedFile& file = files_.emplace_back(WalkedFile{path_, std::nullopt});
          const std::string_view file_name(name, entry.name_length);
          // A file that is no longer regular when looked at goes without a
          // status; whoever reads it finds out.
          if (wants_status_ != nullptr && wants_status_(file_name) &&
              (have_status || ::fstatat(fd, name, &status, AT_SYMLINK_NOFOLLOW) == 0) && S_ISREG(status.st_mode)) {
            file.status = file_status_of(status);
          }
        }
      }
      path_.resize(frame.path_length);
    }
    frames_.push_back(std::move(frame));
    if (++open_frames_ > kMaxOpenDirectories) close_outermost();
    if (watch_.progress != nullptr) {
      watch_.progress->found(files_);
      watch_.progress->walked(files_.size());
    }
  }

  void close_outermost() {
    for (Frame& frame : frames_) {
      if (frame.fd < 0) continue;
      struct stat status;
      if (::fstat(frame.fd, &status) == 0) {
        frame.device = status.st_dev;
        frame.inode = status.st_ino;
      }
      frame.close();
      --open_frames_;
      return;
    }
  }

  void leave() {
    Frame& finished = frames_.back();
    if (frames_.size() >= 2) {
      Frame& parent = frames_[frames_.size() - 2];
      if (parent.fd < 0) reopen(parent, finished.fd);
    }
    if (finished.fd >= 0) --open_frames_;
    finished.close();
    frames_.pop_back();
    rules_.leave();
  }

  // Reopens a directory closed early through its child's "..", provided it
  // is still the same directory; otherwise its remaining subdirectories are
  // given up, like those of any directory that vanished.
  void reopen(Frame& frame, int child_fd) {
    int fd = ::openat(child_fd, "..", kDirectoryFlags);
    struct stat status;
    if (fd >= 0 && ::fstat(fd, &status) == 0 && status.st_dev == frame.device && status.st_ino == frame.inode) {
      frame.fd = fd;
      ++open_frames_;
      return;
    }
    if (fd >= 0) ::close(fd);
    frame.subdirectories.clear();
  }

  std::string path_;  // of the directory being listed, or of the entry being matched
  IgnoreRules rules_;
  std::vector<Frame> frames_;
  std::size_t open_frames_ = 0;
  StatusWanted wants_status_;
  WalkWatch watch_;
  std::vector<WalkedFile> files_;
  std::string names_;  // names of the directory being listed, NUL-separated
  std::vector<Entry> entries_;
  std::vector<char> listing_ = std::vector<char>(std::size_t{32} << 10);  // getdents64's records
};

}  // namespace

std::vector<WalkedFile> walk_regular_files(const std::string& root, const GitUserEnvironment& user,
                                           StatusWanted wants_status, const WalkWatch& watch) {
  return Walk(root, user, wants_status, watch).run();
}

}  // namespace brevlo
