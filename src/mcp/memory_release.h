#pragma once

#include <cstdint>
#include <functional>
#include <utility>

namespace brevlo {

// Hands the memory a request freed back to the system once the server is
// idle, unless the process is still within `slack_pages` of what the last
// release left: glibc's trim walks every free chunk of the heap and advises
// the kernel of each again, whether or not anything changed, which on a
// server holding a large tree took 1.2 ms after a request answered in 0.2
// (a kept answer), to give back the 64 KiB its answer had touched.
class MemoryRelease {
 public:
  // `resident` gives the process's resident pages, 0 when unknown; `release`
  // gives the free memory back.
  MemoryRelease(std::function<std::uint64_t()> resident, std::function<void()> release, std::uint64_t slack_pages)
      : resident_(std::move(resident)), release_(std::move(release)), slack_pages_(slack_pages) {}

  // After a request, with no other waiting. Returns whether it released.
  bool after_request();

 private:
  std::function<std::uint64_t()> resident_;
  std::function<void()> release_;
  std::uint64_t slack_pages_;
  std::uint64_t after_last_ = 0;  // resident pages right after the last release
};

// The process's resident pages as /proc/self/statm gives them, 0 when
// unknown.
std::uint64_t resident_pages();

}  // namespace brevlo
