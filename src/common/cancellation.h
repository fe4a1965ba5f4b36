#pragma once

#include <atomic>

namespace brevlo {

// Raised from one thread to ask the work that another thread is doing to
// stop early. The work looks at it between steps (a directory, a file), so a
// raise is felt within one step. Lowered again only by the owner of the
// work, when no work is looking at it.
class CancellationFlag {
 public:
  void raise() noexcept;
  void lower() noexcept;
  bool raised() const noexcept;

 private:
  // Relaxed: the flag carries no data with it; whoever stops early discards
  // what it was building.
  std::atomic<bool> raised_{false};
};

// True when `flag` is given and raised: work without a flag never stops.
inline bool cancelled(const CancellationFlag* flag) noexcept { return flag != nullptr && flag->raised(); }

}  // namespace brevlo
