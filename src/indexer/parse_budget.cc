#include "indexer/parse_budget.h"

#include <malloc.h>

#include <chrono>

namespace brevlo {

ParseBudget::Share::~Share() {
  if (budget_ != nullptr) budget_->give_back(bytes_);
}

ParseBudget::Share ParseBudget::take(std::uint64_t bytes) {
  if (bytes < kLargeTextBytes) return Share();
  std::unique_lock lock(mutex_);
  // The flag cannot wake the wait, so the wait looks at it every few
  // milliseconds: a cancelled run is felt well within its tenth of a second.
  while (taken_ != 0 && taken_ + bytes > budget_ && !cancelled(cancellation_)) {
    room_.wait_for(lock, std::chrono::milliseconds(20));
  }
  taken_ += bytes;
  return Share(this, bytes);
}

std::uint64_t ParseBudget::taken() const {
  std::lock_guard lock(mutex_);
  return taken_;
}

void ParseBudget::give_back(std::uint64_t bytes) {
  // The C library keeps what a thread frees in that thread's arena, so a
  // large parse on another worker would take memory of its own beside it and
  // the peak would be the sum of the parses after all. Given back to the
  // system, it is their largest. A large parse takes hundreds of
  // milliseconds; the trim a few.
  ::malloc_trim(0);
  {
    std::lock_guard lock(mutex_);
    taken_ -= bytes;
  }
  room_.notify_all();
}

}  // namespace brevlo
