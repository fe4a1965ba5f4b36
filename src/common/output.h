#pragma once

#include <string_view>

#include "common/error.h"

namespace brevlo {

// Writes all of `bytes` to descriptor `fd`, retrying short writes and
// interruptions. The error is os_error of the failed write.
Status write_all(int fd, std::string_view bytes);

// Whether a write failed because the reader went away (EPIPE).
bool is_broken_pipe(const Error& error);

}  // namespace brevlo
