/*
 * Picks which files fit a parsing budget, and finds the lines using a name by parsing the given
 * sources on a worker pool, one pool item per source. Results come back in the order of the
 * sources, whichever thread parsed them.
 */
#include "indexer/use_lines.h"

#include <algorithm>

#include "indexer/worker_pool.h"
#include "languages/name_positions.h"

namespace brevlo {
namespace {

// Holds views of the sources and the name, so both must outlive the pool run.
class UseParsing : public PoolWork {
 public:
  UseParsing(std::span<const UseSource> sources, std::string_view name, const CancellationFlag* cancellation)
      : sources_(sources), name_(name), cancellation_(cancellation), lines_(sources.size()) {}

  void run(unsigned, std::size_t item) override {
    lines_[item] = lines_using_name(sources_[item].text, sources_[item].language, name_);
  }
  void finished(std::size_t) override {}
  bool stopped() const override { return cancelled(cancellation_); }

  std::vector<std::vector<std::uint64_t>> take() { return std::move(lines_); }

 private:
  std::span<const UseSource> sources_;
  std::string_view name_;
  const CancellationFlag* cancellation_;
  // Each item writes its own slot.
  std::vector<std::vector<std::uint64_t>> lines_;
};

}  // namespace

std::vector<char> files_to_parse(std::span<const std::uint64_t> costs, std::uint64_t bound) {
  std::vector<char> parsed(costs.size(), 0);
  std::uint64_t left = bound;
  for (std::size_t i = 0; i < costs.size(); ++i) {
    // With costs {5, 9, 3} and a bound of 10, the first leaves 5, the second is passed over and
    // the third fits, giving {1, 0, 1}. The check also keeps the subtraction from wrapping.
    if (costs[i] > left) continue;
    parsed[i] = 1;
    left -= costs[i];
  }
  return parsed;
}

std::vector<std::vector<std::uint64_t>> lines_using_name_in(std::span<const UseSource> sources, std::string_view name,
                                                            unsigned threads, const CancellationFlag* cancellation) {
  UseParsing parsing(sources, name, cancellation);
  // A thread per source at most: a call parses a few files.
  run_worker_pool(static_cast<unsigned>(std::clamp<std::size_t>(sources.size(), 1, std::max(threads, 1u))),
                  sources.size(), parsing);
  // The pool joins its threads before returning, so no worker still writes to the lines moved out
  // here.
  return parsing.take();
}

}  // namespace brevlo
