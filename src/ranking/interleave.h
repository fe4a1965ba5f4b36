#pragma once

#include <cstdint>
#include <queue>
#include <string_view>
#include <vector>

#include "context_map/context_map.h"
#include "ranking/declaration_scores.h"
#include "ranking/pack.h"
#include "ranking/symbol_order.h"

namespace brevlo {

// The order of the references ranking, taken in steps: with a focus, the
// focus files' outline, the mentioned declarations and one declaration of
// each file near the focus; then the best declaration of each top-level
// directory that holds code written by hand, directories by rank (of the
// first few dozen, where there are more); then the
// best left anywhere, each discounted by how many have already been taken
// from its file, from its top-level directory (against the directory's part
// of the rank) and under its name, so that one file or one directory cannot
// take the budget while others hold declarations used as much, and a name
// declared in many copies is not repeated. Code made by a program comes
// after all the rest; ties go by path, name and line. Each step picks files
// up where the steps before left them. A file's list in `declarations.sorted`
// is reordered as declarations wait behind others (see head_key).
class Interleave {
 public:
  // `weights` and `rank` per node (see file_weights, page_rank); `mentioned`
  // per name of the graph, null without a focus.
  Interleave(const std::vector<FileEntry>& files, const std::vector<double>& weights, const std::vector<double>& rank,
             DeclarationScores& declarations, std::size_t names, const std::vector<std::uint8_t>* mentioned);
  // Its queues point back at it.
  Interleave(const Interleave&) = delete;
  Interleave& operator=(const Interleave&) = delete;

  // The best declarations of `files`, a round of one from each at a time,
  // `at_most` in all.
  void take_rounds(const std::vector<std::uint32_t>& files, std::size_t at_most);
  // Of the declarations of mentioned names that lead the lists of files
  // written by hand, the `at_most` best, each in its file's order.
  void take_mentioned(std::size_t at_most);
  // The next declaration of each of `files`, in that order.
  void take_one_each(const std::vector<std::uint32_t>& files);
  // The best declaration of each top-level directory that holds code
  // written by hand, directories by rank, of 32 of them at most.
  void take_directory_heads();
  // Every declaration left, the best first; with a choice to offer to, only
  // until the map is full.
  void take_rest();

  // Offers each declaration taken from now on to `choice`, which outlives
  // the steps.
  void offer_to(PackChoice& choice) { choice_ = &choice; }

  // The order taken so far.
  SymbolOrder take_order() { return std::move(order_); }

 private:
  // One declaration waiting to be taken.
  struct Candidate {
    double key;
    std::uint32_t file;
    std::uint32_t position;  // in its file's sorted order
  };
  struct Worse {
    const Interleave* self;
    bool operator()(const Candidate& a, const Candidate& b) const;
  };
  using Queue = std::priority_queue<Candidate, std::vector<Candidate>, Worse>;

  void take(std::uint32_t file, std::uint32_t position);
  int tier(std::uint32_t file, std::uint32_t symbol) const;
  double file_key(std::uint32_t file, std::uint32_t position) const;
  double head_key(std::uint32_t file, std::uint32_t position);
  double directory_factor(std::uint32_t directory) const;
  void fill_queues();
  void refresh(Queue& queue);
  void take_top(std::uint32_t directory);

  const std::vector<FileEntry>& files_;
  DeclarationScores& declarations_;
  const std::vector<std::uint8_t>* mentioned_;
  std::vector<std::uint8_t> hand_written_;   // per file
  std::vector<std::uint32_t> directory_of_;  // per file: its top-level directory
  std::vector<std::string_view> directory_names_;
  std::vector<double> directory_rank_;
  std::vector<double> expected_part_;  // per directory
  std::vector<std::uint32_t> taken_from_file_;
  std::vector<std::uint32_t> taken_from_directory_;
  std::vector<std::uint32_t> taken_under_name_;
  std::vector<std::uint32_t> next_;     // per file: the position of its next declaration
  std::vector<std::uint32_t> waiting_;  // per file: how many were moved to its list's end
  std::vector<Queue> in_directory_;     // filled by the first step over directories
  PackChoice* choice_ = nullptr;
  SymbolOrder order_;
};

}  // namespace brevlo
