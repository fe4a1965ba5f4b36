#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/error.h"

namespace brevlo {

// The most bytes a text read whole may hold on this machine: what the
// parsers address (offsets of 32 bits), and no more than a parse of it can
// take in the machine's memory. A file that holds more cannot be held and is
// refused as unreadable (EFBIG), whatever size it reports.
std::uint64_t largest_held_text();

// The whole content of the regular file at `path` (relative to `dir_fd`, or
// absolute; symbolic links followed). Anything other than a regular file is
// refused without being read, so a FIFO never blocks and a device never
// floods. Interrupted reads are retried. The text is read by what the file
// holds, in steps that grow with what was read, never sized by the size the
// file reports: a sparse file of a terabyte costs no more than its first
// `max_bytes` (at most largest_held_text()) before it is refused with EFBIG.
Result<std::string> read_regular_file(int dir_fd, const char* path);

// The text of the regular file at `path`, or none when it cannot be read.
std::optional<std::string> read_text_file(const std::string& path);

// A text together with what a cache of results made from it needs to judge
// later whether the file may have changed since.
struct ObservedRead {
  std::string text;
  std::int64_t started_ns = 0;  // wall-clock time (CLOCK_REALTIME) taken before the file was opened
  struct stat at_open {};        // fstat of the descriptor before the first read
  struct stat at_end {};         // fstat of the descriptor after the last read
};

// read_regular_file, observed.
Result<ObservedRead> read_regular_file_observed(int dir_fd, const char* path);

// The same into `read`, whose text's storage is reused: reading files one
// after another into one ObservedRead allocates only for a file larger than
// those before it or larger than 1 MiB. On failure `read` holds no
// meaningful text. A file of more than `max_bytes` is refused with EFBIG.
Status read_regular_file_observed(int dir_fd, const char* path, ObservedRead& read,
                                  std::uint64_t max_bytes = largest_held_text());

// Only the text into `read.text`, reusing its storage the same way, when
// nobody will ask whether the file changed since: no clock reading and no
// status after the last read (`at_open` is still filled, `at_end` and
// `started_ns` are left as they were).
Status read_regular_file_into(int dir_fd, const char* path, ObservedRead& read,
                              std::uint64_t max_bytes = largest_held_text());

}  // namespace brevlo
