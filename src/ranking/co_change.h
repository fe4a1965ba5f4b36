#pragma once

#include <string>
#include <vector>

#include "context_map/context_map.h"
#include "discovery/change_history.h"
#include "ranking/ranking_input.h"

namespace brevlo {

// How strongly each of `files` changed together with the focus in
// `history`: what the history offers the ranking, as a per-file prior.
//
// A focus path names a file, or a folder whose files are all focus files
// ("" names the whole tree, and links nothing). Every commit that changed a
// focus file and another file adds to that file 2^(-age / 500 commits)
// divided by the number of other files the commit touched: a recent commit
// of two files says more than an old one of fifteen. Only the five strongest
// partners are kept, each with at least 0.2 (one recent commit of six files
// or fewer); the other weights, and those of focus files, are 0. Ties go by
// path.
std::vector<double> co_change_partners(const ChangeHistory& history, const std::vector<std::string>& focus_paths,
                                       const std::vector<FileEntry>& files);

// The same as a NearFocus prior over `records`, of which the first
// `files.size()` are those of `files`: the files that declared nothing have
// no declaration to show and are never partners.
FilePrior co_change_prior(const ChangeHistory& history, const std::vector<std::string>& focus_paths,
                          const std::vector<FileEntry>& files, std::size_t records);

}  // namespace brevlo
