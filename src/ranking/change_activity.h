#pragma once

#include <cstddef>
#include <vector>

#include "context_map/context_map.h"
#include "discovery/change_history.h"
#include "ranking/ranking_input.h"

namespace brevlo {

// How much each of `files` has been worked on lately: every commit of the
// history that changed it adds 2^(-age / 500 commits) divided by the number
// of other files the commit touched, as co-change weights are made.
std::vector<double> change_activity(const ChangeHistory& history, const std::vector<FileEntry>& files);

// The same as a Weight prior over `records` (of which the first
// `files.size()` are those of `files`): 1 + min(1, activity), so that a
// file worked on in a few recent small commits counts up to twice as much,
// one nobody changed lately as it was. The files that declared nothing keep 1.
FilePrior change_activity_prior(const ChangeHistory& history, const std::vector<FileEntry>& files,
                                std::size_t records);

}  // namespace brevlo
