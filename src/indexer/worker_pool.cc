#include "indexer/worker_pool.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

namespace brevlo {

PoolCounters run_worker_pool(unsigned workers, std::size_t items, PoolWork& work) {
  using Clock = std::chrono::steady_clock;
  PoolCounters counters;
  if (workers == 0) workers = 1;
  counters.busy.assign(workers, {});
  counters.items.assign(workers, 0);
  std::atomic<std::size_t> next{0};
  std::mutex finishing;
  auto work_loop = [&](unsigned worker) {
    std::chrono::nanoseconds busy{0};
    std::size_t ran = 0;
    // Taking an item is one atomic step, not a lock: with tens of thousands
    // of small files the hand-out must not become the queue.
    for (std::size_t item; !work.stopped() && (item = next.fetch_add(1, std::memory_order_relaxed)) < items;) {
      Clock::time_point began = Clock::now();
      work.run(worker, item);
      busy += Clock::now() - began;
      ++ran;
      std::lock_guard lock(finishing);
      work.finished(item);
    }
    // Each worker writes its own slot, read after the join.
    counters.busy[worker] = busy;
    counters.items[worker] = ran;
  };

  Clock::time_point start = Clock::now();
  {
    // The calling thread is worker 0: it would only wait otherwise, and the
    // run still completes when the system refuses to start more threads.
    std::vector<std::jthread> threads;
    threads.reserve(workers - 1);
    for (unsigned worker = 1; worker < workers; ++worker) {
      try {
        threads.emplace_back(work_loop, worker);
      } catch (const std::system_error&) {
        break;
      }
    }
    work_loop(0);
  }
  counters.wall = Clock::now() - start;
  return counters;
}

}  // namespace brevlo
