#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "indexer/tree_index.h"
#include "languages/name_uses.h"

namespace brevlo {

// Which files of a tree can mean a declaration of one file, the declarer,
// when they use its name: a use of `Parser` in a file that cannot reach the
// declarer's `Parser` means another's. A file reaches the declarer when
// - it is the declarer;
// - its code uses a name that only the declarer declares (the name asked
//   about, when no other file declares it), used by at most half the tree's
//   files, not provided by the declarer's language and no module's name: it
//   uses the declarer, whatever its language;
// - it is of the declarer's language (TypeScript with TSX, C with C++) and
//   lies in the declarer's directory or below;
// - it is of the declarer's language and names the declarer's module
//   (module_name): its code uses the module's name as a name (a Python or
//   Rust import, a Go package's qualifier), with the name of the directory
//   holding it when modules of other directories go by that name too, or its
//   text spells the module's file in a quoted path (`'./parser'`,
//   `"parser.h"`, `require 'lib/parser'`); either with its directory
//   (`'../a/parser'`) when another file declaring the name is a module of
//   the same name.
class DeclarationReach {
 public:
  // For uses of `name`, declared by `declarer` among others.
  DeclarationReach(const TreeIndex& index, std::uint32_t declarer, std::string_view name);

  // Whether `user` reaches the declarer by what the index holds; none when
  // only its text can tell (see mentions_module).
  std::optional<bool> reaches(std::uint32_t user) const;
  // Whether `text` spells the declarer's module in a quoted path.
  bool mentions_module(std::string_view text) const;

  // How many of `users`, other than the declarer, reach it by what the index
  // holds (files only a text could tell about are not counted), for telling
  // namesakes apart: at the top of the tree the declarer's directory holds
  // every file and tells nothing, so there lying below it does not count.
  std::uint32_t users_reached(std::span<const std::uint32_t> users) const;

 private:
  std::optional<bool> reaches(std::uint32_t user, bool below_counts) const;

  const TreeIndex& index_;
  std::uint32_t declarer_;
  std::string directory_;  // "" for the root
  std::vector<std::string> quoted_;  // what a quoted path spells it as
  std::optional<NameId> module_id_;  // the module's name, as code uses it
  std::optional<NameId> holder_id_;  // the name of its directory, when code must use that too
  // Ascending: the files using a name only the declarer declares (but for
  // the names that tell nothing), found once from the index's users of each
  // name. Looking for each user's names among the declarer's cost
  // thousands of searches per user of a bundle on a tree of bundles.
  std::vector<std::uint32_t> own_users_;
};

}  // namespace brevlo
