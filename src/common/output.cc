#include "common/output.h"

#include <unistd.h>

#include <cerrno>

namespace brevlo {

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

bool is_broken_pipe(const Error& error) { return error.message == os_error(EPIPE).message; }

}  // namespace brevlo
