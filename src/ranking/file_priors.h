#pragma once

#include <string_view>
#include <vector>

#include "languages/name_uses.h"
#include "ranking/ranking_input.h"

namespace brevlo {

// Weights of code made by a program, against 1 for code written by hand.
inline constexpr double kGenerated = 1.0 / 32;   // says so, minified, or in a generated or vendored place
inline constexpr double kBuildOutput = 1.0 / 2;  // dist/ or build/: ranks below its sources, if those are there

// How much a file's place in the tree and its text say it was made by a
// program (generated, bundled, minified, build output): 1 for code written by
// hand, less for the rest.
double authorship_weight(std::string_view path, const FileUses& uses);

// Whether a file of this weight counts as written by hand: code made by a
// program comes after all of it.
inline bool hand_written(double weight) { return weight > kGenerated; }

// Per record, how much the file counts: its authorship weight times every
// Weight prior's value for it. The files that declared nothing (from
// `entries` on) are weighed by their text alone.
std::vector<double> file_weights(const std::vector<FileRecord>& records, std::size_t entries,
                                 const std::vector<FilePrior>& priors);

}  // namespace brevlo
