/*
 * Runs run_worker_pool over work objects that count what happens to each item, then compares those
 * counts with the counters the pool returns. The pool calls run on its workers and finished after
 * it, one finished call at a time, and takes no more items once stopped returns true. Since run
 * calls can overlap, the counts are atomic and the set of workers has a lock; the tests read them
 * only after the pool has returned.
 */
#include "indexer/worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace brevlo {
namespace {

// Counts runs per item and checks that `finished` follows `run` and never
// overlaps another `finished`.
class Recorder : public PoolWork {
 public:
  // Both vectors get their full size here, because atomics can be neither copied nor moved and the
  // vectors could not grow later.
  explicit Recorder(std::size_t items) : runs_(items), finishes_(items) {}
  void run(unsigned worker, std::size_t item) override {
    ++runs_[item];
    std::lock_guard lock(workers_lock_);
    workers_.insert(worker);
  }
  void finished(std::size_t item) override {
    // exchange gives back the old value, which is true only while another finished call is still
    // between here and the reset below. The yield in between gives such an overlap a better chance
    // to show.
    EXPECT_FALSE(in_finished_.exchange(true)) << "finished calls overlap";
    EXPECT_EQ(runs_[item].load(), 1);
    ++finishes_[item];
    std::this_thread::yield();
    in_finished_ = false;
  }
  std::vector<std::atomic<int>> runs_;
  std::vector<std::atomic<int>> finishes_;
  std::set<unsigned> workers_;

 private:
  std::mutex workers_lock_;
  std::atomic<bool> in_finished_{false};
};

TEST(WorkerPool, RunsEveryItemOnceWhateverTheWorkerCount) {
  struct Row {
    unsigned workers;
    std::size_t items;
  };
  for (const Row& row : std::vector<Row>{{1, 0}, {1, 5}, {2, 1}, {3, 1000}, {8, 3}, {16, 257}}) {
    SCOPED_TRACE(std::to_string(row.workers) + " workers, " + std::to_string(row.items) + " items");
    Recorder work(row.items);
    PoolCounters counters = run_worker_pool(row.workers, row.items, work);
    for (std::size_t item = 0; item < row.items; ++item) {
      EXPECT_EQ(work.runs_[item].load(), 1) << "item " << item;
      EXPECT_EQ(work.finishes_[item].load(), 1) << "item " << item;
    }
    ASSERT_EQ(counters.items.size(), row.workers);
    ASSERT_EQ(counters.busy.size(), row.workers);
    std::size_t ran = 0;
    for (unsigned worker = 0; worker < row.workers; ++worker) {
      ran += counters.items[worker];
      EXPECT_LE(counters.busy[worker], counters.wall);
      if (counters.items[worker] > 0) {
        EXPECT_TRUE(work.workers_.count(worker));
      }
    }
    EXPECT_EQ(ran, row.items);
    for (unsigned worker : work.workers_) EXPECT_LT(worker, row.workers);
  }
}

// Work that says it has stopped once `stop_after` items have finished: no
// item is taken after that, whatever the worker count.
class StoppingWork : public Recorder {
 public:
  // A stop_after of 0 means stopped from the start, as 0 >= 0 holds before any item has finished.
  StoppingWork(std::size_t items, std::size_t stop_after) : Recorder(items), stop_after_(stop_after) {}
  void finished(std::size_t item) override {
    Recorder::finished(item);
    ++finished_count_;
  }
  bool stopped() const override { return finished_count_.load() >= stop_after_; }

 private:
  std::size_t stop_after_;
  std::atomic<std::size_t> finished_count_{0};
};

TEST(WorkerPool, TakesNoItemOnceTheWorkHasStopped) {
  struct Row {
    unsigned workers;
    std::size_t items;
    std::size_t stop_after;
  };
  for (const Row& row : std::vector<Row>{{1, 100, 0}, {1, 100, 7}, {4, 1000, 0}, {4, 1000, 10}, {8, 50, 60}}) {
    SCOPED_TRACE(std::to_string(row.workers) + " workers, stop after " + std::to_string(row.stop_after));
    StoppingWork work(row.items, row.stop_after);
    PoolCounters counters = run_worker_pool(row.workers, row.items, work);
    std::size_t ran = 0;
    for (std::size_t count : counters.items) ran += count;
    // Each worker may have taken one item before it saw the stop.
    const std::size_t expected = std::min(row.items, row.stop_after);
    EXPECT_GE(ran, expected);
    // With 4 workers and a stop after 10, the other three may each hold an item when the tenth
    // finishes, so 10 to 13 run. One worker runs exactly 7 of 100, and a stop after 60 is never
    // reached with 50 items, so all of them run.
    EXPECT_LE(ran, std::min(row.items, expected + row.workers - 1));
    std::size_t runs = 0;
    for (const std::atomic<int>& count : work.runs_) runs += count.load();
    EXPECT_EQ(runs, ran);
  }
}

// An item that blocks until another item has run shows that the workers run
// at once and that the others keep taking items meanwhile.
TEST(WorkerPool, OtherWorkersGoOnWhileOneIsBusy) {
  class Waiting : public PoolWork {
   public:
    void run(unsigned, std::size_t item) override {
      // Item 0 waits for all 50 others, so the test would never end if the pool ran on one thread
      // or dealt out equal shares beforehand.
      if (item == 0) {
        while (later_items_ < 50) std::this_thread::yield();
      } else {
        ++later_items_;
      }
    }
    void finished(std::size_t) override {}
    std::atomic<int> later_items_{0};
  };
  Waiting work;
  PoolCounters counters = run_worker_pool(2, 51, work);
  EXPECT_EQ(work.later_items_.load(), 50);
  ASSERT_EQ(counters.items.size(), 2u);
  EXPECT_EQ(counters.items[0] + counters.items[1], 51u);
  // The worker on item 0 is held until nothing else is left, so the counts split into 1 and 50.
  EXPECT_TRUE(counters.items[0] == 1 || counters.items[1] == 1);
}

}  // namespace
}  // namespace brevlo
