#pragma once

#include <chrono>
#include <cstddef>
#include <vector>

namespace brevlo {

// The work a pool runs: `run` on the worker threads, each call on its own
// item; `finished` once per item after its `run`, never two at a time.
// `stopped` is asked before each item is taken: once it is true the workers
// take no more, and the items left are never run.
class PoolWork {
 public:
  virtual ~PoolWork() = default;
  virtual void run(unsigned worker, std::size_t item) = 0;
  virtual void finished(std::size_t item) = 0;
  virtual bool stopped() const { return false; }
};

// How one pool run spent its time, per worker.
struct PoolCounters {
  std::chrono::nanoseconds wall{0};
  std::vector<std::chrono::nanoseconds> busy;  // inside `run`
  std::vector<std::size_t> items;
};

// Runs `work` on the items 0 .. items-1 with `workers` threads: the calling
// thread and workers-1 started for this call and joined before it returns
// (fewer if the system refuses to start them). Items are handed out one at a time
// in increasing order to whichever worker is free, so a worker that drew a
// long item does not hold back a queue of its own. `finished` is called under
// the pool's lock by the worker that ran the item.
PoolCounters run_worker_pool(unsigned workers, std::size_t items, PoolWork& work);

}  // namespace brevlo
