#include "ranking/co_change.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>

namespace brevlo {
namespace {

// Commits this many older weigh half as much: a project's layout drifts,
// and what changed together a year ago may no longer belong together.
constexpr double kHalfLifeCommits = 500;
// The issue that prompted this prior measured a focus file's five most
// frequent partners to hold the most files a change needs per file shown.
constexpr std::size_t kPartners = 5;
constexpr double kLeastWeight = 0.2;

bool is_focus_path(std::string_view path, const std::vector<std::string>& focus_paths) {
  for (const std::string& focus : focus_paths) {
    if (focus.empty()) continue;
    if (path == focus) return true;
    if (path.size() > focus.size() && path.starts_with(focus) && path[focus.size()] == '/') return true;
  }
  return false;
}

}  // namespace

std::vector<double> co_change_partners(const ChangeHistory& history, const std::vector<std::string>& focus_paths,
                                       const std::vector<FileEntry>& files) {
  std::vector<double> weights(files.size(), 0.0);
  if (history.commits.empty()) return weights;
  // Per path of the history: the file of the map it is, if any, and whether
  // it is a focus file.
  std::unordered_map<std::string_view, std::size_t> file_of;
  file_of.reserve(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) file_of.emplace(files[f].path, f);
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> mapped(history.paths.size(), kNone);
  std::vector<std::uint8_t> focus(history.paths.size(), 0);
  bool any_focus = false;
  for (std::size_t p = 0; p < history.paths.size(); ++p) {
    if (auto it = file_of.find(history.paths[p]); it != file_of.end()) mapped[p] = it->second;
    focus[p] = is_focus_path(history.paths[p], focus_paths);
    any_focus = any_focus || focus[p];
  }
  if (!any_focus) return weights;

  for (const ChangeHistory::Commit& commit : history.commits) {
    const bool with_focus = std::any_of(commit.files.begin(), commit.files.end(),
                                        [&](std::uint32_t p) { return p < focus.size() && focus[p]; });
    if (!with_focus || commit.touched < 2) continue;
    const double weight = std::exp2(-static_cast<double>(commit.age) / kHalfLifeCommits) /
                          static_cast<double>(commit.touched - 1);
    for (std::uint32_t p : commit.files) {
      if (p >= focus.size() || focus[p] || mapped[p] == kNone) continue;
      weights[mapped[p]] += weight;
    }
  }

  std::vector<std::size_t> partners;
  for (std::size_t f = 0; f < files.size(); ++f) {
    if (weights[f] >= kLeastWeight) partners.push_back(f);
  }
  std::sort(partners.begin(), partners.end(), [&](std::size_t a, std::size_t b) {
    if (weights[a] != weights[b]) return weights[a] > weights[b];
    return files[a].path < files[b].path;
  });
  std::vector<double> kept(files.size(), 0.0);
  for (std::size_t i = 0; i < partners.size() && i < kPartners; ++i) kept[partners[i]] = weights[partners[i]];
  return kept;
}

FilePrior co_change_prior(const ChangeHistory& history, const std::vector<std::string>& focus_paths,
                          const std::vector<FileEntry>& files, std::size_t records) {
  FilePrior prior{.kind = FilePrior::Kind::NearFocus, .values = co_change_partners(history, focus_paths, files)};
  prior.values.resize(std::max(records, prior.values.size()), 0.0);
  return prior;
}

}  // namespace brevlo
