// Times fit_to_budget alone on synthetic entries of 10^5 and 10^6 symbols, at
// the default budget and at a budget that keeps everything. A linear fill
// takes about ten times as long for ten times the symbols; the ratio is
// printed beside the times so that runs on different machines compare.
//
// Usage: fit_bench [repetitions]   (default 5; the best time is reported)

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "ranking/fit.h"

namespace {

using brevlo::FileEntry;
using brevlo::SymbolEntry;
using brevlo::SymbolKind;

constexpr std::size_t kSymbolsPerFile = 20;

std::vector<FileEntry> synthetic_files(std::size_t symbols) {
  std::mt19937_64 random(42);
  std::vector<FileEntry> files(symbols / kSymbolsPerFile);
  for (std::size_t f = 0; f < files.size(); ++f) {
    FileEntry& file = files[f];
    file.path = "src/module_" + std::to_string(f % 97) + "/file_" + std::to_string(f) + ".ts";
    for (std::size_t s = 0; s < kSymbolsPerFile; ++s) {
      SymbolEntry symbol;
      symbol.name = "symbol_" + std::to_string(random() % 100000);
      symbol.kind = static_cast<SymbolKind>(random() % 7);
      symbol.line = 1 + s * 12;
      if (random() % 4 != 0) {
        symbol.signature = "function " + symbol.name + "(a: number, b: \"text\") {";
      }
      file.symbols.push_back(std::move(symbol));
    }
  }
  return files;
}

struct Timing {
  double seconds;
  std::uint64_t output_bytes;
};

Timing best_time(const std::vector<FileEntry>& files, std::uint64_t budget, int repetitions) {
  Timing best{std::numeric_limits<double>::infinity(), 0};
  for (int r = 0; r < repetitions; ++r) {
    std::vector<FileEntry> input = files;  // the fit consumes its input; copied outside the clock
    const auto start = std::chrono::steady_clock::now();
    brevlo::FittedMap fitted = brevlo::fit_to_budget("/home/dev/project", std::move(input), files.size(), budget);
    const auto stop = std::chrono::steady_clock::now();
    best.seconds = std::min(best.seconds, std::chrono::duration<double>(stop - start).count());
    best.output_bytes = fitted.stats.output_bytes;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::vector<FileEntry> small = synthetic_files(100000);
  const std::vector<FileEntry> large = synthetic_files(1000000);
  struct Budget {
    const char* label;
    std::uint64_t tokens;
  } budgets[] = {{"default (32000)", 32000}, {"huge (2^64-1)", std::numeric_limits<std::uint64_t>::max()}};

  std::printf("%-16s %14s %14s %16s %8s\n", "budget", "1e5 symbols", "1e6 symbols", "1e6 output bytes", "ratio");
  for (const Budget& budget : budgets) {
    const Timing a = best_time(small, budget.tokens, repetitions);
    const Timing b = best_time(large, budget.tokens, repetitions);
    std::printf("%-16s %11.2f ms %11.2f ms %16llu %8.2f\n", budget.label, a.seconds * 1e3, b.seconds * 1e3,
                static_cast<unsigned long long>(b.output_bytes), b.seconds / a.seconds);
  }
  return 0;
}
