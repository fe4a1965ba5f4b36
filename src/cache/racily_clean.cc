/*
 * Tests both file times against the read's start; a gap of exactly 2 s fails.
 */
#include "cache/racily_clean.h"

namespace brevlo {

bool is_racily_clean(const ReadStamp& read) {
  const FileStatus& status = read.status;
  return status.modified_ns < read.started_ns - kTimestampGranularityNs &&
         status.status_changed_ns < read.started_ns - kTimestampGranularityNs;
}

}  // namespace brevlo
