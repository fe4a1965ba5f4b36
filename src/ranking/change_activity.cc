/*
 * Turns the commit history into one multiplier per file, from 1 to 2. History paths are matched
 * once to indexes into `files`; each commit then adds its decayed weight through that table, and
 * the prior caps the sums and pads them to the record count.
 */
#include "ranking/change_activity.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace brevlo {
namespace {

// As for the co-change partners: what changed a year ago says less.
constexpr double kHalfLifeCommits = 500;

}  // namespace

std::vector<double> change_activity(const ChangeHistory& history, const std::vector<FileEntry>& files) {
  std::vector<double> activity(files.size(), 0.0);
  std::unordered_map<std::string_view, std::size_t> file_of;
  file_of.reserve(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) file_of.emplace(files[f].path, f);
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> mapped(history.paths.size(), kNone);
  for (std::size_t p = 0; p < history.paths.size(); ++p) {
    if (auto it = file_of.find(history.paths[p]); it != file_of.end()) mapped[p] = it->second;
  }
  for (const ChangeHistory::Commit& commit : history.commits) {
    // With one file touched, the divisor below would be 0 and the weight infinite.
    if (commit.touched < 2) continue;
    // At age 500, a commit touching 3 files adds 0.5 / 2 = 0.25 to each.
    const double weight = std::exp2(-static_cast<double>(commit.age) / kHalfLifeCommits) /
                          static_cast<double>(commit.touched - 1);
    for (std::uint32_t p : commit.files) {
      if (p < mapped.size() && mapped[p] != kNone) activity[mapped[p]] += weight;
    }
  }
  return activity;
}

FilePrior change_activity_prior(const ChangeHistory& history, const std::vector<FileEntry>& files,
                                std::size_t records) {
  FilePrior prior{.kind = FilePrior::Kind::Weight, .values = change_activity(history, files)};
  for (double& value : prior.values) value = 1 + std::min(1.0, value);
  // The max keeps a smaller `records` from cutting off files; 1 is neutral for a multiplier.
  prior.values.resize(std::max(records, prior.values.size()), 1.0);
  return prior;
}

}  // namespace brevlo
