// Times reading a repository's history for the co-change prior: the HEAD
// lookup and the read, each the median of several rounds.
//
// Usage: history_bench DIRECTORY [COMMITS] [ROUNDS]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/git_history.h"
#include "discovery/root.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: history_bench DIRECTORY [COMMITS] [ROUNDS]\n");
    return 2;
  }
  brevlo::Result<std::string> root = brevlo::resolve_root(argv[1]);
  if (!root) {
    std::fprintf(stderr, "%s\n", root.error().message.c_str());
    return 1;
  }
  brevlo::HistoryLimits limits;
  if (argc > 2) limits.commits = static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10));
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
  using Clock = std::chrono::steady_clock;
  std::vector<double> head_ms, read_ms;
  brevlo::ChangeHistory history;
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    std::optional<brevlo::RepositoryHead> head = brevlo::find_repository_head(*root);
    const auto found = Clock::now();
    if (!head) {
      std::fprintf(stderr, "no repository head for %s\n", root->c_str());
      return 1;
    }
    history = brevlo::read_change_history(*head, limits);
    const auto read = Clock::now();
    head_ms.push_back(std::chrono::duration<double, std::milli>(found - start).count());
    read_ms.push_back(std::chrono::duration<double, std::milli>(read - found).count());
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // A digest of what was read (FNV-1a over the commits' ages, counts and
  // paths), so that two builds of the reader can be held to the same history.
  std::uint64_t digest = 14695981039346656037ull;
  auto mix = [&digest](std::string_view bytes) {
    for (unsigned char byte : bytes) digest = (digest ^ byte) * 1099511628211ull;
    digest = (digest ^ 0xff) * 1099511628211ull;
  };
  std::size_t pairs = 0;
  for (const auto& commit : history.commits) {
    pairs += commit.files.size();
    mix(std::to_string(commit.age) + " " + std::to_string(commit.touched));
    for (std::uint32_t file : commit.files) mix(history.paths[file]);
  }
  std::printf("head %.2f ms, read %.1f ms (median of %d): %zu commits kept, %zu paths, %zu file entries, digest %016llx\n",
              median(head_ms), median(read_ms), rounds, history.commits.size(), history.paths.size(), pairs,
              static_cast<unsigned long long>(digest));
  return 0;
}
