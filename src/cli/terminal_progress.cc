#include "cli/terminal_progress.h"

#include <sys/ioctl.h>

#include <algorithm>

#include "common/output.h"

namespace brevlo {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A terminal that does not tell its width (a bare pseudo-terminal) is taken to
// have the classic one.
constexpr std::size_t kDefaultColumns = 80;
// Back to the start of the row, then clear to its end.
constexpr std::string_view kReturn = "\r";
constexpr std::string_view kClearToEnd = "\x1b[K";

std::size_t terminal_columns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kDefaultColumns;
  return size.ws_col;
}

// `tenths` tenths as a decimal with one digit after the point: 123 -> "12.3".
std::string tenths_text(std::uint64_t tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

}  // namespace

bool terminal_progress_wanted(const std::optional<std::string>& term, bool stderr_is_terminal) {
  return stderr_is_terminal && (!term || *term != "dumb");
}

std::string progress_line(const ProgressState& state, milliseconds elapsed, std::size_t columns) {
  const std::string seconds = tenths_text(static_cast<std::uint64_t>(std::max<milliseconds::rep>(elapsed.count(), 0)) / 100) + " s";
  std::string line;
  if (!state.collected) {
    line = "Walking the directory... " + seconds;
  } else {
    line = "Indexed " + std::to_string(state.files) + "/" + std::to_string(state.recognised) + " files, " +
           tenths_text(state.bytes / 100'000) + " MB, " + seconds;
  }
  // The last column stays free: some terminals wrap as soon as it is written.
  const std::size_t room = columns > 0 ? columns - 1 : 0;
  if (line.size() > room) line.resize(room);
  return line;
}

TerminalProgress::TerminalProgress(int fd, Pace pace)
    : fd_(fd), pace_(pace), start_(steady_clock::now()), ticker_([this](std::stop_token stop) { tick(stop); }) {}

TerminalProgress::~TerminalProgress() { finish(); }

void TerminalProgress::collected(std::uint64_t files) {
  recognised_.store(files, std::memory_order_relaxed);
  // Released after the count, so a ticker that sees the walk done sees the count.
  collected_.store(true, std::memory_order_release);
}

void TerminalProgress::indexed(std::uint64_t files, std::uint64_t bytes) {
  files_.store(files, std::memory_order_relaxed);
  bytes_.store(bytes, std::memory_order_relaxed);
}

void TerminalProgress::finish() {
  if (!ticker_.joinable()) return;
  ticker_.request_stop();
  ticker_.join();
  if (!drawn_.empty()) (void)write_all(fd_, std::string(kReturn) + std::string(kClearToEnd));
  drawn_.clear();
}

void TerminalProgress::tick(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  steady_clock::time_point next = start_ + pace_.delay;
  while (true) {
    // Wakes at `next`, or at once when finish() asks the ticker to stop.
    wake_.wait_until(lock, stop, next, [] { return false; });
    if (stop.stop_requested()) return;
    const steady_clock::time_point now = steady_clock::now();
    ProgressState state;
    state.collected = collected_.load(std::memory_order_acquire);
    state.recognised = recognised_.load(std::memory_order_relaxed);
    state.files = files_.load(std::memory_order_relaxed);
    state.bytes = bytes_.load(std::memory_order_relaxed);
    draw(progress_line(state, std::chrono::duration_cast<milliseconds>(now - start_), terminal_columns(fd_)));
    // From now rather than from the planned time: a slow terminal never gets
    // lines faster than the interval to catch up.
    next = now + pace_.interval;
  }
}

void TerminalProgress::draw(const std::string& line) {
  if (line.empty() || line == drawn_) return;
  // A failed write is not worth stopping the run for: the map still matters.
  (void)write_all(fd_, std::string(kReturn) + line + std::string(kClearToEnd));
  drawn_ = line;
}

}  // namespace brevlo
