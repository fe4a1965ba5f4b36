#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>

#include "indexer/index_options.h"

namespace brevlo {

// Whether `map` shows its progress line on standard error: only when that is
// a terminal, and not one whose TERM is "dumb" (it may not understand the
// sequence that erases the line). NO_COLOR plays no part: the line has no
// colour.
bool terminal_progress_wanted(const std::optional<std::string>& term, bool stderr_is_terminal);

// How far a run has come, as the display reads it.
struct ProgressState {
  bool collected = false;  // the walk is done and `recognised` is known
  std::uint64_t recognised = 0;
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;
};

// The progress line for `state` after `elapsed`: "Walking the directory...
// 0.7 s" until the walk is done, then "Indexed 120/5269 files, 3.4 MB, 1.2 s".
// Cut to fewer than `columns` characters: a line that wrapped could not be
// erased by returning to the start of the row.
std::string progress_line(const ProgressState& state, std::chrono::milliseconds elapsed, std::size_t columns);

// One self-updating line on a terminal while an indexing run goes on. The
// run's callbacks only store counts; a ticker thread of its own redraws the
// line from them, first `delay` after construction (so short runs show
// nothing) and then at most once per `interval`. The walk has no callback, so
// the ticker's clock is what shows it.
class TerminalProgress final : public IndexProgress {
 public:
  struct Pace {
    std::chrono::milliseconds delay{500};
    std::chrono::milliseconds interval{100};
  };

  explicit TerminalProgress(int fd, Pace pace);
  explicit TerminalProgress(int fd) : TerminalProgress(fd, Pace{}) {}
  ~TerminalProgress() override;
  TerminalProgress(const TerminalProgress&) = delete;
  TerminalProgress& operator=(const TerminalProgress&) = delete;

  void collected(std::uint64_t files) override;
  void indexed(std::uint64_t files, std::uint64_t bytes) override;

  // Stops the ticker and erases the line if one was drawn. Nothing is written
  // on the descriptor once this returns, so the caller's output follows on a
  // clean row. Later calls do nothing.
  void finish();

 private:
  void tick(std::stop_token stop);
  void draw(const std::string& line);

  const int fd_;
  const Pace pace_;
  const std::chrono::steady_clock::time_point start_;
  std::atomic<bool> collected_{false};
  std::atomic<std::uint64_t> recognised_{0};
  std::atomic<std::uint64_t> files_{0};
  std::atomic<std::uint64_t> bytes_{0};
  // The ticker's own; read by finish() only after joining it.
  std::string drawn_;
  std::mutex mutex_;
  std::condition_variable_any wake_;
  // Last: started once everything it reads is in place.
  std::jthread ticker_;
};

}  // namespace brevlo
