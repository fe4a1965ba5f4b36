#pragma once

#include <string>

#include "common/error.h"

namespace brevlo {

// The whole content of the regular file at `path` (relative to `dir_fd`, or
// absolute; symbolic links followed). Anything other than a regular file is
// refused without being read, so a FIFO never blocks and a device never
// floods. Interrupted reads are retried.
Result<std::string> read_regular_file(int dir_fd, const char* path);

}  // namespace brevlo
