#include "common/file_reading.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace brevlo {
namespace {

std::string make_temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "brevlo-read-XXXXXX").string();
  EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
  return pattern;
}

TEST(ReadRegularFile, ReadsWholeFilesAndRefusesOtherKinds) {
  const std::string dir = make_temp_dir();
  std::ofstream(dir + "/text", std::ios::binary) << std::string(100000, 'a') << "end";
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);

  Result<std::string> text = read_regular_file(AT_FDCWD, (dir + "/text").c_str());
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->size(), 100003u);
  EXPECT_EQ(text->substr(99998), "aaend");

  // A FIFO without a writer would block a plain read; it is refused at once.
  Result<std::string> fifo = read_regular_file(AT_FDCWD, (dir + "/fifo").c_str());
  ASSERT_FALSE(fifo.ok());
  EXPECT_EQ(fifo.error().message, "not a regular file");
  EXPECT_FALSE(read_regular_file(AT_FDCWD, dir.c_str()).ok());

  Result<std::string> missing = read_regular_file(AT_FDCWD, (dir + "/missing").c_str());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, os_error(ENOENT).message);
  std::filesystem::remove_all(dir);
}

// What a file holds decides, never the size it reports: a sparse file of a
// terabyte costs one step past the limit, a file of /proc that reports
// nothing is read whole, and the limit is exact.
TEST(ReadRegularFile, FilesPastTheLimitAreRefusedWhateverTheyReport) {
  const std::string dir = make_temp_dir();
  constexpr std::uint64_t kLimit = std::uint64_t{1} << 20;
  {
    const int fd = ::open((dir + "/sparse").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
    ::close(fd);
  }
  std::ofstream(dir + "/at-limit", std::ios::binary) << std::string(kLimit, 'a');
  std::ofstream(dir + "/past-limit", std::ios::binary) << std::string(kLimit + 1, 'a');
  struct Row {
    const char* name;
    std::string path;
    bool read;
  };
  const Row rows[] = {
      {"a sparse terabyte", dir + "/sparse", false},
      {"exactly the limit", dir + "/at-limit", true},
      {"one byte past it", dir + "/past-limit", false},
      {"a file that reports no size", "/proc/self/status", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (bool observed : {false, true}) {
      ObservedRead read;
      const Status done = observed ? read_regular_file_observed(AT_FDCWD, row.path.c_str(), read, kLimit)
                                   : read_regular_file_into(AT_FDCWD, row.path.c_str(), read, kLimit);
      EXPECT_EQ(done.ok(), row.read);
      if (done.ok()) {
        EXPECT_GT(read.text.size(), 0u);
      } else {
        EXPECT_EQ(done.error().message, os_error(EFBIG).message);
      }
      EXPECT_LE(read.text.capacity(), 2 * kLimit + 64);
    }
  }
  EXPECT_GT(largest_held_text(), 0u);
  EXPECT_LE(largest_held_text(), std::uint64_t{0xffffffff});
  std::filesystem::remove_all(dir);
}

// One ObservedRead lent from file to file, as an indexing worker does, read
// observed and unobserved in turn: each read gives exactly its own file,
// whatever the one before it left behind.
TEST(ReadRegularFile, ReusedReadGivesEachFileExactly) {
  const std::string dir = make_temp_dir();
  struct Case {
    const char* name;
    std::string content;  // none: the path names no regular file
    bool regular = true;
  };
  const std::vector<Case> cases = {
      {"long", std::string(5000, 'l') + "end"},
      {"short", "short"},
      {"empty", ""},
      {"missing", "", false},
      {"after-missing", "abc"},
      {"over-1MiB", std::string((1 << 20) + 7, 'x')},
      {"after-large", "tail"},
      {"fifo", "", false},
      {"last", std::string(300, 'z')},
  };
  ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0644), 0);
  for (const Case& c : cases) {
    if (c.regular) std::ofstream(dir + "/" + c.name, std::ios::binary) << c.content;
  }
  for (const bool observe_first : {true, false}) {
    ObservedRead read;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      const bool observe = (i % 2 == 0) == observe_first;
      SCOPED_TRACE(std::string(c.name) + (observe ? " observed" : " unobserved"));
      const std::string path = dir + "/" + c.name;
      Status done = observe ? read_regular_file_observed(AT_FDCWD, path.c_str(), read)
                            : read_regular_file_into(AT_FDCWD, path.c_str(), read);
      ASSERT_EQ(done.ok(), c.regular);
      if (!c.regular) continue;
      EXPECT_EQ(read.text, c.content);
      EXPECT_EQ(read.at_open.st_size, static_cast<off_t>(c.content.size()));
      if (observe) {
        EXPECT_EQ(read.at_end.st_size, read.at_open.st_size);
        EXPECT_EQ(read.at_end.st_ino, read.at_open.st_ino);
        EXPECT_GT(read.started_ns, 0);
      }
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(ReadRegularFile, ReadsFilesWhosePathIsLongerThanPathMax) {
  const std::string dir = make_temp_dir();
  // Build the chain relative to each new directory: the full path soon
  // exceeds what one system call accepts.
  const std::string name(200, 'd');
  std::string path = dir;
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int depth = 0; path.size() <= 2 * PATH_MAX; ++depth) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    path += "/" + name;
  }
  const int file = ::openat(fd, "deep.ts", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "deep", 4), 4);
  ::close(file);
  ::close(fd);

  Result<std::string> text = read_regular_file(AT_FDCWD, (path + "/deep.ts").c_str());
  ASSERT_TRUE(text.ok()) << text.error().message;
  EXPECT_EQ(*text, "deep");
  EXPECT_FALSE(read_regular_file(AT_FDCWD, (path + "/missing.ts").c_str()).ok());

  // rm copes with trees deeper than PATH_MAX; std::filesystem does not.
  EXPECT_EQ(std::system(("rm -rf '" + dir + "'").c_str()), 0);
}

}  // namespace
}  // namespace brevlo
