#include "common/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brevlo {
namespace {

struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

Result<std::string> read_regular_file(int dir_fd, const char* path) {
  // O_NONBLOCK so that opening a FIFO does not wait for a writer.
  FileDescriptor file{::openat(dir_fd, path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (file.fd < 0) return os_error(errno);
  struct stat status;
  if (::fstat(file.fd, &status) != 0) return os_error(errno);
  if (!S_ISREG(status.st_mode)) return Error("not a regular file");

  // Read straight into the result, sized from the file status; a file that
  // grows meanwhile is read to its end all the same.
  std::string text;
  std::size_t length = 0;
  text.resize(static_cast<std::size_t>(status.st_size) + 1);
  while (true) {
    if (length == text.size()) text.resize(text.size() * 2);
    ssize_t got = ::read(file.fd, text.data() + length, text.size() - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  text.resize(length);
  return text;
}

}  // namespace brevlo
