#include "common/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <string_view>
#include <utility>

namespace brevlo {
namespace {

struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// O_NONBLOCK so that opening a FIFO does not wait for a writer.
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Opens a path too long for one system call (the walker reaches files below
// PATH_MAX bytes of path through descriptors of their directories) one
// directory at a time.
int open_component_wise(int dir_fd, std::string_view path) {
  FileDescriptor dir{-1};
  int at = dir_fd;
  if (!path.empty() && path.front() == '/') {
    dir.fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dir.fd < 0) return -1;
    at = dir.fd;
  }
  while (true) {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    const std::size_t slash = path.find('/');
    const std::string name(path.substr(0, slash));
    if (slash == std::string_view::npos) return ::openat(at, name.c_str(), kFileFlags);
    FileDescriptor next{::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (next.fd < 0) return -1;
    std::swap(dir.fd, next.fd);
    at = dir.fd;
    path.remove_prefix(slash + 1);
  }
}

// The first step of a read, and the most a text kept between reads lends.
constexpr std::size_t kFirstStepBytes = std::size_t{1} << 20;
// Memory a parse takes per byte of text, at the most measured: 26 to 60
// times the text (60 for a file of dense declarations). A text is held only
// if a parse of it fits in the machine's memory.
constexpr std::uint64_t kParseBytesPerTextByte = 64;

// Reads the file into `read`; `at_end` is filled only when `observe` asks.
Status read_into(int dir_fd, const char* path, ObservedRead& read, bool observe, std::uint64_t max_bytes) {
  FileDescriptor file{::openat(dir_fd, path, kFileFlags)};
  if (file.fd < 0 && errno == ENAMETOOLONG) file.fd = open_component_wise(dir_fd, path);
  if (file.fd < 0) return os_error(errno);
  struct stat& status = read.at_open;
  if (::fstat(file.fd, &status) != 0) return os_error(errno);
  if (!S_ISREG(status.st_mode)) return Error("not a regular file");

  // Read straight into the result, in steps that double with what was read:
  // the size the status reports is only a hint (a sparse file reports a
  // terabyte, a file of /proc nothing), so it chooses the first step but
  // never sizes more than a step. A file that grows meanwhile is read to its
  // end all the same, up to one byte past `max_bytes`, which refuses it. A
  // text kept from an earlier read lends its storage, so a file that fits
  // costs no allocation, but not past 1 MiB: a worker would hold its largest
  // text to the end.
  std::string& text = read.text;
  if (text.capacity() > kFirstStepBytes) std::string().swap(text);
  const std::uint64_t held = std::min<std::uint64_t>(max_bytes, std::numeric_limits<std::size_t>::max() / 4) + 1;
  const auto reported = static_cast<std::uint64_t>(std::max<off_t>(status.st_size, 0));
  // A file that says it holds more than the limit would be read up to the
  // limit only to be refused (a sparse terabyte as a page of zeros after
  // another, each a page fault): refused at once. One that says less is
  // still read by what it holds.
  if (reported > max_bytes) return os_error(EFBIG);
  std::size_t length = 0;
  text.resize(static_cast<std::size_t>(std::min({reported + 1, std::uint64_t{kFirstStepBytes}, held})));
  while (true) {
    if (length == text.size()) {
      if (length >= held) return os_error(EFBIG);
      text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{length} * 2, held)));
    }
    ssize_t got = ::read(file.fd, text.data() + length, text.size() - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (got == 0) break;
    length += static_cast<std::size_t>(got);
  }
  text.resize(length);
  if (observe && ::fstat(file.fd, &read.at_end) != 0) return os_error(errno);
  return {};
}

}  // namespace

std::uint64_t largest_held_text() {
  static const std::uint64_t largest = [] {
    // Parsers take 32-bit offsets.
    std::uint64_t bytes = std::numeric_limits<std::uint32_t>::max();
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long page_bytes = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && page_bytes > 0) {
      bytes = std::min(bytes, static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page_bytes) /
                                  kParseBytesPerTextByte);
    }
    return bytes;
  }();
  return largest;
}

Result<std::string> read_regular_file(int dir_fd, const char* path) {
  ObservedRead read;
  if (Status done = read_into(dir_fd, path, read, false, largest_held_text()); !done) return done.error();
  return std::move(read.text);
}

Status read_regular_file_observed(int dir_fd, const char* path, ObservedRead& read, std::uint64_t max_bytes) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  read.started_ns = static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
  read.at_end = {};
  return read_into(dir_fd, path, read, true, max_bytes);
}

Status read_regular_file_into(int dir_fd, const char* path, ObservedRead& read, std::uint64_t max_bytes) {
  return read_into(dir_fd, path, read, false, max_bytes);
}

Result<ObservedRead> read_regular_file_observed(int dir_fd, const char* path) {
  ObservedRead read;
  if (Status done = read_regular_file_observed(dir_fd, path, read); !done) return done.error();
  return read;
}

}  // namespace brevlo

namespace brevlo {

std::optional<std::string> read_text_file(const std::string& path) {
  Result<std::string> text = read_regular_file(AT_FDCWD, path.c_str());
  if (!text) return std::nullopt;
  return std::move(*text);
}

}  // namespace brevlo
