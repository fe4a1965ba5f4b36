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

// A name a long way from ordinary: long enough and declared in few enough
// files that a use of it in another language's code still means one of them
// (a Rust op called from TypeScript, a C function bound from Python).
inline constexpr std::size_t kCrossLanguageName = 8;

// The names the entries declare, and which files declare and use them. The
// nodes are the records: the entries first, then the files that declared
// nothing.
//
// A text is one name of the graph, except where uses of it cannot all mean
// the same declarations:
// - declared in files of more than one language, it is one name per
//   language, each used by that language's files; another language's file
//   uses it only when the text is a distinctive one (kCrossLanguageName bytes
//   or more, declared in at most kCommonDeclarers files);
// - one that the declarer's language provides (`unwrap`, `push`, `Result`,
//   `__init__`), unless the declarer's file is named after it (`compile` of
//   compile.ts), it is one name per declaring file, used only by files that
//   can mean that file's: files of its language in its directory or below,
//   and files that use a distinctive name it declares (the name of its type,
//   what they import from it), and worth a quarter of another name there.
//   Elsewhere `x.unwrap()` is the language's. Where the declarer's language
//   lays packages out (LanguageRow::package_directories), one in a file
//   named after it is a name of its own too, whole, used by its package's
//   files and by files that name the package (`io_util` for io-util/), as
//   well as by those above.
// The names of one text are neighbours in `ids`.
struct NameGraph {
  std::vector<NameId> ids;            // per name, ascending: its text's id
  std::vector<std::uint32_t> first;   // per name: the first name of its text
  std::vector<std::uint8_t> provided; // per name: a text its declarer's language provides, not the file's own name
  std::vector<std::uint32_t> text_declarers;  // per name: the entries declaring its text, all its names together
  Rows declarers;                     // per name: the entries declaring it, ascending
  Rows declared;                      // per entry: its names, ascending
  Rows used;                          // per node: names it uses that another file declares, ascending
  std::vector<std::uint8_t> own_use;  // parallel to used.items: the user declares that name too
  std::vector<std::uint8_t> own_declared;  // parallel to declared.items: the entry uses that name too
  std::vector<double> specificity;    // per name: name_specificity of its text, a quarter if provided
  std::vector<double> weight;         // per name: its part of a user's rank, before sharing
  std::vector<double> out_weight;     // per node: the weights of the names in its `used` row, summed

  std::size_t nodes() const { return used.size(); }
  // The first name of the text `id`, or ids.size() when no entry declares it.
  std::uint32_t index_of(NameId id) const;
  // The name of the text `id` that `entry` declares, or ids.size().
  std::uint32_t index_of(NameId id, std::uint32_t entry) const;
  // The names of the text of name `n`: [first[n], text_end(n)).
  std::uint32_t text_end(std::uint32_t n) const;
};

// The graph of `files` and the uses of `records` (one per node; a record
// without uses uses nothing), the names `provided` says a language provides
// split as above. A file's use of a name only it declares is no edge.
NameGraph build_name_graph(const std::vector<FileEntry>& files, const std::vector<FileRecord>& records,
                           ProvidedNames provided);

}  // namespace brevlo
