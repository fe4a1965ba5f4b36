#pragma once

#include <string_view>

#include "common/error.h"

namespace brevlo {

// Writes all of `bytes` to standard output. A failure reads
// "failed to write output: {os error}", over the os error as its cause.
Status write_standard_output(std::string_view bytes);

// Whether a failure of write_standard_output means that the reader went away
// (a closed pipe), which ends the process without a message.
bool reader_went_away(const Error& error);

}  // namespace brevlo
