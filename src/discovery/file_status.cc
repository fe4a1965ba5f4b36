/*
 * Turns a stat result into fixed-width integers that compare field by field, each time a single
 * count of nanoseconds.
 */
#include "discovery/file_status.h"

namespace brevlo {
namespace {

// Widened before the multiplication, so a 32-bit time_t cannot overflow.
std::int64_t nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

}  // namespace

FileStatus file_status_of(const struct stat& status) {
  return FileStatus{
      .device = static_cast<std::uint64_t>(status.st_dev),
      .inode = static_cast<std::uint64_t>(status.st_ino),
      .size = static_cast<std::uint64_t>(status.st_size),
      .modified_ns = nanoseconds(status.st_mtim),
      .status_changed_ns = nanoseconds(status.st_ctim),
  };
}

}  // namespace brevlo
