#pragma once

#include <cstdint>

#include "cache/indexed_file.h"

namespace brevlo {

// How far apart two file times must be for their order to be certain: file
// systems store times as coarse as 2 s (FAT) and take them from a clock that
// lags the wall clock by up to a tick.
inline constexpr std::int64_t kTimestampGranularityNs = 2'000'000'000;

// Whether a text read in the state `read` may stand for the file as long as
// its status stays `read.status`: the status held through the read (the
// caller only has a stamp then), and the file's modification and
// status-change times lie before the read began by more than the timestamp
// granularity. A change made during or after the read gets a status-change
// time no earlier than that (the time of any write, and the status-change
// time on every change including one that sets the modification time back,
// come from the clock), so it cannot leave the status as it was.
bool is_racily_clean(const ReadStamp& read);

}  // namespace brevlo
