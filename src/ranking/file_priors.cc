/*
 * Turns a file's path and the flags found in its text into a weight, then scales that by the
 * priors. file_weights calls authorship_weight once per record and multiplies the Weight priors in
 * afterwards, so a prior scales a generated file's low weight rather than replacing it.
 */
#include "ranking/file_priors.h"

#include <algorithm>
#include <iterator>

namespace brevlo {
namespace {

// Code made by a program, and code copied in from another project: either
// way not what this project's authors write.
constexpr std::string_view kGeneratedDirectories[] = {
    "generated",   "__generated__", "vendor",       "vendored", "third_party", "third-party",
    "node_modules", "compiled",     "bundled",      "deps",     "external",
};
constexpr std::string_view kBuildDirectories[] = {"dist", "build"};
constexpr std::string_view kGeneratedNameParts[] = {".min.", ".bundle.", ".generated.", "_generated.", "_pb2.",
                                                    ".pb."};

bool is_one_of(std::string_view word, const auto& list) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

}  // namespace

double authorship_weight(std::string_view path, const FileUses& uses) {
  if (uses.generated || uses.minified) return kGenerated;
  double weight = 1;
  std::size_t start = 0;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', start)) {
    const std::string_view directory = path.substr(start, slash - start);
    if (is_one_of(directory, kGeneratedDirectories)) return kGenerated;
    // Assigned, not multiplied, so dist/build/a.js stays at 1/2. The walk goes on because a later
    // directory can still lower it: dist/vendor/a.js gives 1/32.
    if (is_one_of(directory, kBuildDirectories)) weight = kBuildOutput;
    start = slash + 1;
  }
  // `start` is now just past the last slash, or 0 without one, so a file itself named "vendor" is
  // not matched as a directory.
  const std::string_view name = path.substr(start);
  for (std::string_view part : kGeneratedNameParts) {
    if (name.find(part) != std::string_view::npos) return kGenerated;
  }
  // TypeScript's own declarations of the platform (lib.dom.d.ts,
  // lib.es2015.promise.d.ts), copied into a project.
  if (name.starts_with("lib.") && name.ends_with(".d.ts")) return kGenerated;
  return weight;
}

std::vector<double> file_weights(const std::vector<FileRecord>& records, std::size_t entries,
                                 const std::vector<FilePrior>& priors) {
  static const FileUses kNoUses;
  std::vector<double> weights(records.size());
  for (std::size_t u = 0; u < records.size(); ++u) {
    const FileUses& uses = records[u].uses != nullptr ? *records[u].uses : kNoUses;
    // An empty path matches no directory or name part, which leaves 1 or, by the flags,
    // kGenerated.
    weights[u] = authorship_weight(u < entries ? records[u].path : std::string_view(), uses);
  }
  for (const FilePrior& prior : priors) {
    if (prior.kind != FilePrior::Kind::Weight) continue;
    // Values pair with records by index; a shorter prior leaves the remaining weights as they
    // were.
    for (std::size_t u = 0; u < records.size() && u < prior.values.size(); ++u) weights[u] *= prior.values[u];
  }
  return weights;
}

}  // namespace brevlo
