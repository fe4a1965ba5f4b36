/*
 * Runs write_all against real descriptors: a pipe that takes all the bytes, a pipe without a
 * reader, and /dev/full.
 */
#include "common/output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

namespace brevlo {
namespace {

TEST(WriteAll, WritesEveryByteThroughAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Nothing reads until the whole text is written, so it must fit into the pipe's buffer.
  const std::string text(1000, 'x');
  ASSERT_TRUE(write_all(fds[1], text).ok());
  ::close(fds[1]);
  std::string read_back(2000, '\0');
  std::size_t total = 0;
  for (ssize_t n; (n = ::read(fds[0], read_back.data() + total, read_back.size() - total)) > 0;) total += n;
  ::close(fds[0]);
  EXPECT_EQ(read_back.substr(0, total), text);
}

TEST(WriteAll, ReportsBrokenPipeAndFullDevice) {
  // By default SIGPIPE would end the test process before write_all could return the error.
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  const Status broken = write_all(fds[1], "x");
  ::close(fds[1]);
  ASSERT_FALSE(broken.ok());
  EXPECT_TRUE(is_broken_pipe(broken.error()));

  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  const Status no_space = write_all(full, "x");
  ::close(full);
  ASSERT_FALSE(no_space.ok());
  EXPECT_FALSE(is_broken_pipe(no_space.error()));
  EXPECT_EQ(no_space.error().message, os_error(ENOSPC).message);
}

}  // namespace
}  // namespace brevlo
