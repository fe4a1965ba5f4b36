#include "common/cancellation.h"

namespace brevlo {

void CancellationFlag::raise() noexcept { raised_.store(1, std::memory_order_relaxed); }

void CancellationFlag::lower() noexcept { raised_.store(0, std::memory_order_relaxed); }

bool CancellationFlag::raised() const noexcept { return raised_.load(std::memory_order_relaxed) != 0; }

const std::size_t* CancellationFlag::word() const noexcept { return reinterpret_cast<const std::size_t*>(&raised_); }

}  // namespace brevlo
