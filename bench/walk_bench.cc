// Times collect_files beside `rg --files --hidden -j1` on the same trees, in
// the same run, rounds interleaved so that both see the same cache state.
// Both run as child processes that print the file list, and the lists are
// compared as sets.
//
//   walk_bench [--rounds N] ROOT...    the comparison
//   walk_bench --list ROOT             prints collect_files(ROOT), one per line
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "discovery/collect_files.h"
#include "discovery/root.h"

namespace {

// The time covers the shell's start, the command and its exit, not the search alone. The lines are
// kept sorted, so comparing two runs ignores printing order but still notices a path listed twice.
struct Run {
  double seconds;
  std::vector<std::string> lines;
};

Run run(const std::string& command) {
  auto start = std::chrono::steady_clock::now();
  // The pipe is read to its end before pclose, which waits for the child: a child with more output
  // than the pipe holds would otherwise never finish. Splitting and sorting come after the clock
  // has stopped.
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) std::exit(1);
  std::string output;
  char buffer[1 << 16];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  int status = ::pclose(pipe);
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Status 1 passes because rg exits with it when it lists no files. An unresolved root in --list
  // mode gives 2 and a command the shell cannot find gives 127, and both end the bench.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "failed: %s\n", command.c_str());
    std::exit(1);
  }
  std::vector<std::string> lines;
  for (std::size_t begin = 0, end; (end = output.find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(output.substr(begin, end - begin));
  }
  std::sort(lines.begin(), lines.end());
  return {seconds, std::move(lines)};
}

// Takes a copy, so the caller's order survives, and needs at least one value. Seven values give
// index 3; four give index 2, the upper of the middle pair.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  // The mode the comparison starts as its own child process.
  if (args.size() == 2 && args[0] == "--list") {
    auto root = brevlo::resolve_root(args[1]);
    if (!root) return 2;
    std::string out;
    for (const brevlo::WalkedFile& file : brevlo::collect_files(*root, brevlo::GitUserEnvironment::from_process())) {
      out += file.path;
      out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
  }
  int rounds = 7;
  if (args.size() >= 2 && args[0] == "--rounds") {
    rounds = std::atoi(args[1].c_str());
    args.erase(args.begin(), args.begin() + 2);
  }
  std::string self = argv[0];
  std::printf("%-32s %9s %11s %11s %7s\n", "root", "files", "walk (ms)", "rg -j1 (ms)", "ratio");
  for (const std::string& given : args) {
    auto root = brevlo::resolve_root(given);
    if (!root) continue;
    // Both commands get the same resolved root, since paths are compared as whole text.
    std::string ours = "'" + self + "' --list '" + *root + "'";
    std::string rg = "rg --files --hidden -j1 '" + *root + "'";
    run(ours);  // warm the cache
    std::vector<double> walk_times, rg_times;
    std::size_t files = 0;
    for (int round = 0; round < rounds; ++round) {
      Run a = run(ours);
      Run b = run(rg);
      if (a.lines != b.lines) {
        std::fprintf(stderr, "%s: the lists differ (%zu files against %zu)\n", root->c_str(), a.lines.size(),
                     b.lines.size());
        return 1;
      }
      files = a.lines.size();
      walk_times.push_back(a.seconds);
      rg_times.push_back(b.seconds);
    }
    double walk = median(walk_times), baseline = median(rg_times);
    // A ratio below 1 means the walk was faster: 0.050 s against 0.100 s prints 50.0, 100.0 and
    // 0.50.
    std::printf("%-32s %9zu %11.1f %11.1f %7.2f\n", root->c_str(), files, walk * 1e3, baseline * 1e3, walk / baseline);
  }
  return 0;
}
