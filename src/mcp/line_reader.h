#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"

namespace brevlo {

// Reads a descriptor line by line through a buffer of its own. Lines have no
// length limit.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd), buffer_(kBufferSize) {}

  // The bytes up to and including the next line feed, or up to the end of
  // input when none follows; nothing once input has ended. Interrupted reads
  // are retried, and a descriptor that is not open counts as the end of input.
  Result<std::optional<std::string>> next_line();

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;

  int fd_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
};

}  // namespace brevlo
