#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "context_map/context_map.h"
#include "languages/name_uses.h"
#include "ranking/ranking_input.h"

namespace brevlo {

// Names of this many characters or fewer are short: a use of one is as often
// a local variable or a parameter as a use of a declaration of that name.
inline constexpr std::size_t kShortName = 2;
// What a use of a two-character name is worth against a longer one's.
inline constexpr double kShortWeight = 1.0 / 4;
// A name declared in more files than this is common: it hands each declarer
// a smaller part of a user's rank than its specificity alone gives, and it
// links no file to a focus.
inline constexpr double kCommonDeclarers = 4;

// How much a use of `name` says about which declaration it means: 1/16 for
// a name of one byte, 1/4 for two, 1 for longer ones, half of that for a
// name starting with '_'.
double name_specificity(std::string_view name);

// Compressed lists: the items of row r are items[start[r] .. start[r + 1]).
struct Rows {
  std::vector<std::size_t> start{0};
  std::vector<std::uint32_t> items;

  std::size_t size() const { return start.size() - 1; }
  const std::uint32_t* begin(std::size_t r) const { return items.data() + start[r]; }
  const std::uint32_t* end(std::size_t r) const { return items.data() + start[r + 1]; }
  std::size_t count(std::size_t r) const { return start[r + 1] - start[r]; }
  bool holds(std::size_t r, std::uint32_t item) const;  // rows kept ascending
  void close_row() { start.push_back(items.size()); }
};

// The names the entries declare, and which files declare and use them. The
// nodes are the records: the entries first, then the files that declared
// nothing.
struct NameGraph {
  std::vector<NameId> ids;            // declared names, ascending; a name's index is its place here
  Rows declarers;                     // per name: the entries declaring it, ascending
  Rows declared;                      // per entry: its names, ascending
  Rows used;                          // per node: names it uses that another file declares, ascending
  std::vector<std::uint8_t> own_use;  // parallel to used.items: the user declares that name too
  std::vector<double> specificity;    // per name: name_specificity of its text
  std::vector<double> weight;         // per name: its part of a user's rank, before sharing
  std::vector<double> out_weight;     // per node: the weights of the names in its `used` row, summed

  std::size_t nodes() const { return used.size(); }
  // The index of `id` among `ids`, or ids.size() when no entry declares it.
  std::uint32_t index_of(NameId id) const;
};

// The graph of `files` and the uses of `records` (one per node; a record
// without uses uses nothing). A file's use of a name only it declares is no
// edge.
NameGraph build_name_graph(const std::vector<FileEntry>& files, const std::vector<FileRecord>& records);

}  // namespace brevlo
