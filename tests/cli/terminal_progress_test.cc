/*
 * Checks the progress line in three steps: whether one is wanted, what text a state gives, and
 * which bytes TerminalProgress writes over time. For the last, a Pipe takes the terminal's place
 * and gathers the output, and frames cuts it into the lines drawn. The display draws on its own
 * between calls, so the tests choose a delay that never passes or one of zero, and then poll the
 * pipe under a deadline.
 */
#include "cli/terminal_progress.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace brevlo {
namespace {

using std::chrono::milliseconds;

// Only the exact word "dumb" turns the line off; an unset or empty TERM does not. Without a
// terminal the answer is no, whatever TERM says.
TEST(TerminalProgress, WantedOnATerminalUnlessTermIsDumb) {
  struct Row {
    std::optional<std::string> term;
    bool terminal;
    bool wanted;
  } rows[] = {
      {"xterm-256color", true, true}, {std::nullopt, true, true}, {"", true, true},      {"dumb", true, false},
      {"xterm", false, false},        {"dumb", false, false},      {"Dumb", true, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(terminal_progress_wanted(row.term, row.terminal), row.wanted)
        << (row.term ? *row.term : "(unset)") << (row.terminal ? " on a terminal" : " elsewhere");
  }
}

TEST(TerminalProgress, Lines) {
  const ProgressState walking{};
  // Megabytes are 10^6 bytes here: 3,456,789 shows as 3.4, where 2^20 would give 3.2.
  const ProgressState indexing{.collected = true, .recognised = 5269, .files = 120, .bytes = 3'456'789};
  struct Row {
    const char* name;
    ProgressState state;
    milliseconds elapsed;
    // At most columns - 1 characters are drawn: 20 columns leave 19, and one column leaves none.
    std::size_t columns;
    std::string line;
  } rows[] = {
      {"walking", walking, milliseconds(700), 80, "Walking the directory... 0.7 s"},
      {"indexing", indexing, milliseconds(1234), 80, "Indexed 120/5269 files, 3.4 MB, 1.2 s"},
      {"nothing yet", {.collected = true}, milliseconds(500), 80, "Indexed 0/0 files, 0.0 MB, 0.5 s"},
      {"tenths are cut, not rounded", {.collected = true, .recognised = 1, .files = 1, .bytes = 99'999},
       milliseconds(599), 80, "Indexed 1/1 files, 0.0 MB, 0.5 s"},
      {"long runs", {.collected = true, .recognised = 3, .files = 2, .bytes = 12'345'678'901},
       milliseconds(3'723'456), 80, "Indexed 2/3 files, 12345.6 MB, 3723.4 s"},
      {"cut to the terminal, last column free", indexing, milliseconds(1234), 20, "Indexed 120/5269 fi"},
      {"a terminal of one column", indexing, milliseconds(1234), 1, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(progress_line(row.state, row.elapsed, row.columns), row.line) << row.name;
  }
}

// A pipe standing in for the terminal, read without blocking.
class Pipe {
 public:
  Pipe() {
    int fds[2];
    EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    read_ = fds[0];
    write_ = fds[1];
    ::fcntl(read_, F_SETFL, O_NONBLOCK);
  }
  ~Pipe() {
    ::close(read_);
    ::close(write_);
  }
  // The Pipe keeps ownership and closes the descriptor, so it must outlive the display that writes
  // to it; the tests declare it first.
  int writer() const { return write_; }

  // What has arrived so far, after waiting up to `wait` for more.
  std::string& read(milliseconds wait) {
    // The wait is for the first bytes only. The loop then drains the pipe until the non-blocking
    // read fails for want of data.
    pollfd polled{read_, POLLIN, 0};
    if (::poll(&polled, 1, static_cast<int>(wait.count())) > 0) {
      char buffer[4096];
      for (ssize_t n; (n = ::read(read_, buffer, sizeof buffer)) > 0;) text_.append(buffer, static_cast<std::size_t>(n));
    }
    // Everything since the start, not just the new bytes; later calls extend the same string, so
    // callers copy it to keep a state.
    return text_;
  }

 private:
  int read_ = -1;
  int write_ = -1;
  std::string text_;
};

// The frames drawn: every piece after a carriage return, with the clearing
// sequence that must end it removed.
std::vector<std::string> frames(const std::string& text) {
  // "\rA\x1b[K\r\x1b[K" gives "A" and "".
  std::vector<std::string> found;
  for (std::size_t at = text.find('\r'); at != std::string::npos;) {
    const std::size_t next = text.find('\r', at + 1);
    std::string frame = text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    EXPECT_TRUE(frame.ends_with("\x1b[K")) << frame;
    // The guard keeps a frame shorter than the sequence from wrapping the unsigned size.
    frame.resize(frame.size() >= 3 ? frame.size() - 3 : 0);
    found.push_back(frame);
    at = next;
  }
  return found;
}

TEST(TerminalProgress, ShortRunsShowNothing) {
  Pipe terminal;
  // The hour never passes, so nothing is drawn, and finish must not send an erasing sequence
  // either.
  TerminalProgress progress(terminal.writer(), {.delay = std::chrono::hours(1), .interval = milliseconds(1)});
  progress.collected(2);
  progress.indexed(1, 10);
  progress.indexed(2, 20);
  progress.finish();
  EXPECT_EQ(terminal.read(milliseconds(0)), "");
}

TEST(TerminalProgress, RedrawsFromTheCountsAndErasesTheLineWhenFinished) {
  Pipe terminal;
  {
    TerminalProgress progress(terminal.writer(), {.delay = milliseconds(0), .interval = milliseconds(5)});
    progress.collected(3);
    progress.indexed(1, 2'000'000);
    // Bounds the wait, so a display that never draws fails the checks below and does not hang the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (terminal.read(milliseconds(50)).find("Indexed 1/3 files, 2.0 MB, ") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
    }
    progress.finish();
    // No waiting: finish must have written the erasing frame before it returns.
    const std::string text = terminal.read(milliseconds(0));
    EXPECT_TRUE(text.ends_with("\r\x1b[K")) << text;
    const std::vector<std::string> drawn = frames(text);
    ASSERT_GE(drawn.size(), 2u) << text;
    EXPECT_EQ(drawn.back(), "");  // the erasing frame
    for (std::size_t i = 0; i + 1 < drawn.size(); ++i) {
      EXPECT_TRUE(drawn[i].starts_with("Walking the directory... ") || drawn[i].starts_with("Indexed 1/3 files, 2.0 MB, "))
          << drawn[i];
      // The time shows tenths of a second, so many 5 ms ticks give the same text.
      if (i > 0) {
        EXPECT_NE(drawn[i], drawn[i - 1]) << "an unchanged line is not drawn again";
      }
    }
    progress.finish();  // a second finish writes nothing
  }
  // Nor does the destructor of a finished display.
  const std::size_t before = terminal.read(milliseconds(0)).size();
  EXPECT_EQ(terminal.read(milliseconds(20)).size(), before);
}

TEST(TerminalProgress, DestroyedUnfinishedItStillErasesItsLine) {
  Pipe terminal;
  {
    // Neither collected nor finish is called, so the line stays at walking and the destructor
    // alone must erase it, before the scope ends.
    TerminalProgress progress(terminal.writer(), {.delay = milliseconds(0), .interval = milliseconds(5)});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (terminal.read(milliseconds(50)).empty() && std::chrono::steady_clock::now() < deadline) {
    }
  }
  const std::string text = terminal.read(milliseconds(0));
  EXPECT_TRUE(text.starts_with("\rWalking the directory... ")) << text;
  EXPECT_TRUE(text.ends_with("\r\x1b[K")) << text;
}

}  // namespace
}  // namespace brevlo
