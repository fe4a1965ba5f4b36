#include "cli/standard_output.h"

#include <unistd.h>

#include <string>

#include "common/output.h"

namespace brevlo {

Status write_standard_output(std::string_view bytes) {
  Status written = write_all(STDOUT_FILENO, bytes);
  if (!written) return Error("failed to write output: " + written.error().message, written.error());
  return {};
}

bool reader_went_away(const Error& error) { return error.cause != nullptr && is_broken_pipe(*error.cause); }

}  // namespace brevlo
