#include "common/cancellation.h"

namespace brevlo {

void CancellationFlag::raise() noexcept { raised_.store(true, std::memory_order_relaxed); }

void CancellationFlag::lower() noexcept { raised_.store(false, std::memory_order_relaxed); }

bool CancellationFlag::raised() const noexcept { return raised_.load(std::memory_order_relaxed); }

}  // namespace brevlo
