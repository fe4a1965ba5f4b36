#pragma once

#include <atomic>
#include <cstddef>

namespace brevlo {

// Raised from one thread to ask the work that another thread is doing to
// stop early. The work looks at it between steps (a directory, a file, a
// declaration), and a parser polls it while it parses, so a raise is felt
// within a fraction of a second. Lowered again only by the owner of the
// work, when no work is looking at it.
class CancellationFlag {
 public:
  void raise() noexcept;
  void lower() noexcept;
  bool raised() const noexcept;

  // The flag as the word a C library polls (tree-sitter's parser stops once
  // it reads non-zero there).
  const std::size_t* word() const noexcept;

 private:
  // Relaxed: the flag carries no data with it; whoever stops early discards
  // what it was building.
  std::atomic<std::size_t> raised_{0};
  static_assert(std::atomic<std::size_t>::is_always_lock_free && sizeof(std::atomic<std::size_t>) == sizeof(std::size_t),
                "the flag must be a plain word for the parser to poll");
};

// True when `flag` is given and raised: work without a flag never stops.
inline bool cancelled(const CancellationFlag* flag) noexcept { return flag != nullptr && flag->raised(); }

}  // namespace brevlo
