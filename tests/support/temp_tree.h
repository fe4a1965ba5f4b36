/*
 * Gives a test a real directory on disk to fill with files, folders, links and pipes, and deletes
 * it when the object is destroyed. The constructor settles one absolute root, and the creating
 * methods resolve their relative names against it through path(), making missing parent folders
 * first. They change the disk but not the object, so a const reference is enough to fill the tree.
 */
#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace brevlo::testing {

// A directory tree built by a test in a fresh temporary directory and removed
// with everything in it afterwards.
class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevlo-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the created name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
    // realpath: the temporary directory may itself sit behind a link.
    root_ = std::filesystem::canonical(pattern).string();
    ::chmod(root_.c_str(), 0755);
  }
  ~TempTree() {
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(root_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      // The iterator enters a folder only on the next increment, so restoring its mode here lets a
      // folder left unreadable be listed and emptied. Links are skipped because chmod would follow
      // them to their target.
      if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(root_, ignored);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return relative.empty() ? root_ : root_ + "/" + relative; }

  // Writes a file, creating its parent directories.
  void write(const std::string& relative, const std::string& content = "") const {
    std::filesystem::path file = path(relative);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  void make_directory(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }
  void symlink(const std::string& target, const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    // The target is stored as given: a relative one resolves from the link's own folder, and it
    // need not exist.
    std::filesystem::create_symlink(target, path(relative));
  }
  void fifo(const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    ::mkfifo(path(relative).c_str(), 0644);
  }

 private:
  std::string root_;
};

}  // namespace brevlo::testing
