#pragma once

#include <sys/stat.h>

#include <cstdint>

namespace brevlo {

// What the file system says about a file at one moment: enough to tell
// whether it may have changed since (identity, size, both change times) and
// how much text it holds.
struct FileStatus {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;        // st_mtim
  std::int64_t status_changed_ns = 0;  // st_ctim

  bool operator==(const FileStatus&) const = default;
};

FileStatus file_status_of(const struct stat& status);

}  // namespace brevlo
