#include "mcp/memory_release.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brevlo {
namespace {

// Requests that leave the process at the given sizes (pages, 0 unknown);
// a release brings it down to `released`, and 10 pages above that are
// left. Each row says which requests release, in order.
TEST(MemoryRelease, ReleasesOnlyWhatARequestGrewPastTheSlack) {
  struct Case {
    const char* what;
    std::vector<std::uint64_t> after_requests;
    std::uint64_t released;
    std::string releases;  // one '1' or '0' per request
  } cases[] = {
      {"the first request releases", {500}, 400, "1"},
      {"within the slack of the last release: nothing to give back", {500, 400, 390, 410, 405}, 400, "10000"},
      {"a request that grew the process past it releases", {500, 410, 411, 400}, 400, "1010"},
      {"the slack counts from the release, not from the request before", {500, 406, 409, 411}, 400, "1001"},
      {"a size unknown releases", {500, 0, 0}, 400, "111"},
      {"what a release could not give back is the new mark", {500, 490, 470, 491}, 480, "1001"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint64_t resident = 0;
    std::uint64_t released_to = c.released;
    MemoryRelease memory([&] { return resident; }, [&] { resident = resident == 0 ? 0 : released_to; }, 10);
    std::string releases;
    for (std::uint64_t size : c.after_requests) {
      resident = size;
      releases += memory.after_request() ? '1' : '0';
    }
    EXPECT_EQ(releases, c.releases);
  }
}

TEST(MemoryRelease, ReadsThisProcessesResidentPages) {
  const std::uint64_t before = resident_pages();
  ASSERT_GT(before, 0u);
  // Touched pages count.
  std::vector<char> block(64 << 20, 1);
  EXPECT_GE(resident_pages(), before + (32 << 20) / static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
  EXPECT_EQ(block[12345], 1);
}

}  // namespace
}  // namespace brevlo
