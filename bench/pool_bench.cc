// How the indexing pool spends a run: walks ROOT once, then indexes its
// files with each thread count in turn, rounds interleaved, and prints the
// wall time and, per worker, the files it took and the time it idled (the
// run's wall time less the time it spent inside file indexing).
//
//   pool_bench [--rounds N] ROOT THREADS...      e.g. pool_bench "$BREVLO_CORPORA/typescript" 1 2
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/collect_files.h"
#include "discovery/root.h"
#include "indexer/index_files.h"

namespace {

double milliseconds(std::chrono::nanoseconds time) { return std::chrono::duration<double, std::milli>(time).count(); }

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  int arg = 1;
  if (arg + 1 < argc && std::string(argv[arg]) == "--rounds") {
    rounds = std::atoi(argv[arg + 1]);
    arg += 2;
  }
  if (argc - arg < 2) {
    std::fprintf(stderr, "usage: pool_bench [--rounds N] ROOT THREADS...\n");
    return 2;
  }
  brevlo::Result<std::string> root = brevlo::resolve_root(argv[arg]);
  if (!root) {
    std::fprintf(stderr, "pool_bench: %s\n", root.error().message.c_str());
    return 1;
  }
  std::vector<unsigned> thread_counts;
  for (int i = arg + 1; i < argc; ++i) thread_counts.push_back(static_cast<unsigned>(std::atoi(argv[i])));

  std::vector<brevlo::WalkedFile> files = brevlo::collect_files(*root, brevlo::GitUserEnvironment::from_process(), brevlo::is_recognised_file);
  std::vector<std::vector<double>> walls(thread_counts.size());
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t t = 0; t < thread_counts.size(); ++t) {
      brevlo::IndexOptions options{.threads = thread_counts[t]};
      auto start = std::chrono::steady_clock::now();
      brevlo::IndexedTree indexed = brevlo::index_files(*root, files, {}, options);
      const std::vector<brevlo::FileEntry>& entries = indexed.files;
      const brevlo::PoolCounters& counters = indexed.pool;
      double wall = milliseconds(std::chrono::steady_clock::now() - start);
      walls[t].push_back(wall);
      std::printf("round %d threads %u: %.1f ms, %zu entries", round + 1, thread_counts[t], wall, entries.size());
      for (std::size_t worker = 0; worker < counters.busy.size(); ++worker) {
        std::printf("%s worker %zu: %zu files, idle %.1f ms", worker == 0 ? ";" : ",", worker,
                    counters.items[worker], milliseconds(counters.wall - counters.busy[worker]));
      }
      std::printf("\n");
    }
  }
  for (std::size_t t = 0; t < thread_counts.size(); ++t) {
    std::sort(walls[t].begin(), walls[t].end());
    double median = walls[t][walls[t].size() / 2];
    double one = walls[0][walls[0].size() / 2];
    std::printf("threads %u: median %.1f ms, %.2f of threads %u\n", thread_counts[t], median, median / one,
                thread_counts[0]);
  }
  return 0;
}
