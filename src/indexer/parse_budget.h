#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "common/cancellation.h"

namespace brevlo {

// How much text a run's workers parse at once. A parse takes 26 to 60 times
// its text in memory (a 200 MB bundle 5.2 GB, 20 MB of dense declarations
// 1.2 GB), so two large files parsed side by side double the peak. Texts
// under kLargeTextBytes are parsed freely; a larger one waits until it and
// the large texts being parsed fit in the budget together, or until it is the
// only large one. The large parses held at once are then those of at most
// `budget_bytes` of text, or one larger text alone: a run's peak stays within
// its largest parse plus the budget's parses plus one small parse per
// worker.
class ParseBudget {
 public:
  static constexpr std::uint64_t kLargeTextBytes = std::uint64_t{1} << 20;
  // Chosen so that the largest files of real trees (bundles of 9 MB) still
  // parse two at a time, and two files of 20 MB do not.
  static constexpr std::uint64_t kDefaultBudgetBytes = std::uint64_t{24} << 20;

  // Waiting stops when `cancellation` is raised: the parse that follows
  // stops at once by the same flag.
  explicit ParseBudget(const CancellationFlag* cancellation, std::uint64_t budget_bytes = kDefaultBudgetBytes)
      : cancellation_(cancellation), budget_(budget_bytes) {}
  ParseBudget(const ParseBudget&) = delete;
  ParseBudget& operator=(const ParseBudget&) = delete;

  // A parse's place in the budget, given back when it goes.
  class Share {
   public:
    Share() = default;
    Share(Share&& other) noexcept : budget_(other.budget_), bytes_(other.bytes_) { other.budget_ = nullptr; }
    Share& operator=(Share&&) = delete;
    ~Share();

   private:
    friend class ParseBudget;
    Share(ParseBudget* budget, std::uint64_t bytes) : budget_(budget), bytes_(bytes) {}
    ParseBudget* budget_ = nullptr;
    std::uint64_t bytes_ = 0;
  };

  // Waits for room to parse a text of `bytes`.
  Share take(std::uint64_t bytes);

  // Bytes of large texts being parsed now.
  std::uint64_t taken() const;

 private:
  void give_back(std::uint64_t bytes);

  const CancellationFlag* cancellation_;
  const std::uint64_t budget_;
  mutable std::mutex mutex_;
  std::condition_variable room_;
  std::uint64_t taken_ = 0;
};

}  // namespace brevlo
