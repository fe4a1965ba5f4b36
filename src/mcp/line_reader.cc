/*
 * Hands out input one line at a time, the newline included, from a buffer that keeps what was read
 * past a line for the next call.
 */
#include "mcp/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brevlo {

Result<std::optional<std::string>> LineReader::next_line() {
  std::string line;
  while (true) {
    if (begin_ == end_) {
      const ssize_t count = ::read(fd_, buffer_.data(), buffer_.size());
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno != EBADF) return os_error(errno);
      // End of input, and also a descriptor that is not open (EBADF), which is taken as no input.
      if (count <= 0) break;
      begin_ = 0;
      end_ = static_cast<std::size_t>(count);
    }
    const char* start = buffer_.data() + begin_;
    const std::size_t available = end_ - begin_;
    const void* feed = std::memchr(start, '\n', available);
    const std::size_t taken = feed ? static_cast<std::size_t>(static_cast<const char*>(feed) - start) + 1 : available;
    line.append(start, taken);
    begin_ += taken;
    if (feed) return std::optional<std::string>(std::move(line));
  }
  // Text after the last newline is returned as a line of its own; nothing gathered means the input
  // is over.
  if (line.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(line));
}

}  // namespace brevlo
