#include "indexer/parse_budget.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace brevlo {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

// Which takes go through at once after a first large parse holds its share,
// and which wait for it to end.
TEST(ParseBudget, LargeParsesShareTheBudgetAndALargerOneRunsAlone) {
  struct Row {
    const char* name;
    std::uint64_t held;  // taken first and kept
    std::uint64_t next;  // then asked for on another thread
    bool waits;
  };
  const Row rows[] = {
      {"small beside anything", 30 * kMiB, 512 * 1024, false},
      {"two that fit together", 10 * kMiB, 14 * kMiB, false},
      {"two that do not", 10 * kMiB, 15 * kMiB, true},
      {"one past the budget after a small one", 512 * 1024, 100 * kMiB, false},
      {"anything after one past the budget", 100 * kMiB, kMiB, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ParseBudget budget(nullptr, 24 * kMiB);
    std::optional<ParseBudget::Share> held(budget.take(row.held));
    std::atomic<bool> through{false};
    std::thread next([&] {
      const ParseBudget::Share share = budget.take(row.next);
      through = true;
    });
    // A take that goes through does so at once; one that waits is still
    // waiting after this.
    for (int i = 0; i < 100 && !through; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(!through, row.waits);
    held.reset();
    next.join();
    EXPECT_TRUE(through);
    EXPECT_EQ(budget.taken(), 0u);
  }
}

// A raised flag ends the wait: the parse that follows stops by the same flag.
TEST(ParseBudget, ACancelledRunStopsWaiting) {
  CancellationFlag flag;
  ParseBudget budget(&flag, 24 * kMiB);
  const ParseBudget::Share held = budget.take(20 * kMiB);
  std::thread next([&] { const ParseBudget::Share share = budget.take(20 * kMiB); });
  flag.raise();
  next.join();
  EXPECT_EQ(budget.taken(), 20 * kMiB);
}

}  // namespace
}  // namespace brevlo
