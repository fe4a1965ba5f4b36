#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "context_map/context_map.h"
#include "indexer/index_files.h"
#include "indexer/index_options.h"
#include "languages/language.h"
#include "languages/name_uses.h"
#include "languages/symbol_extent.h"
#include "ranking/symbol_order.h"

namespace brevlo {

// What the questions an agent asks after the map are answered from: every
// indexed file of one tree with its declarations, their extents and ranks,
// and its uses; the declarations by name and the files by the declared names
// they use. Made from one indexing run and never changed after, so a server
// may keep it for as long as the tree stays as it was.
class TreeIndex {
 public:
  // From a run that gathered uses, rooted at `resolved_root`. Ranks the
  // declarations by references (signatures are shortened as a map shows
  // them).
  TreeIndex(std::string resolved_root, IndexedTree tree);
  // The names by_name() gives point into the files' symbols.
  TreeIndex(const TreeIndex&) = delete;
  TreeIndex& operator=(const TreeIndex&) = delete;

  const std::string& root() const { return root_; }

  // Files that declare something come first, in the order of the walk, then
  // the readable files that declared nothing.
  std::uint32_t file_count() const { return static_cast<std::uint32_t>(files_.size()); }
  const std::string& path(std::uint32_t file) const { return files_[file].path; }
  std::span<const SymbolEntry> symbols(std::uint32_t file) const { return files_[file].symbols; }
  std::span<const SymbolExtent> extents(std::uint32_t file) const { return extents_[file]; }
  const FileUses& uses(std::uint32_t file) const { return uses_[file]; }
  std::optional<Language> language(std::uint32_t file) const { return language_for_path(path(file)); }
  // Every file as an entry (the files that declared nothing without symbols).
  const std::vector<FileEntry>& entries() const { return files_; }

  // The file at `path` (relative to the root, "/"-separated), or none.
  std::optional<std::uint32_t> file_at(std::string_view path) const;
  // Where a file's path comes among the tree's paths in byte order.
  std::uint32_t path_order(std::uint32_t file) const { return path_orders_[file]; }

  // Where the references ranking puts a declaration: 0 for its first.
  std::uint32_t rank(SymbolRef declaration) const { return ranks_[declaration.file][declaration.symbol]; }
  // A file's best declaration's rank; after every rank for a file without.
  std::uint32_t file_rank(std::uint32_t file) const { return file_ranks_[file]; }
  // The references ranking's score of a declaration, before the order
  // spreads the map over files and directories: higher is more used.
  double score(SymbolRef declaration) const { return scores_[declaration.file][declaration.symbol]; }
  // How much a file counts: 1 for code written by hand, less for code made
  // by a program (see file_weights).
  double file_weight(std::uint32_t file) const { return file_weights_[file]; }
  // How much the rest of the tree uses a file: its PageRank over the files
  // using the names it declares, its importers weighted by their own rank
  // (1 on average).
  double file_use(std::uint32_t file) const { return file_use_[file]; }
  // Whether `a` comes before `b` among the declarations of one name: the
  // one in the file that counts more, then in the file the tree uses more,
  // then the higher score, then path and line.
  //
  // The ranking shares a name's uses among its declarers by weight, so
  // namesakes' scores differ only by their files' weight and rank and by
  // a file's own uses of the name, which lower its score the more the file
  // is used: the score alone would put the least used file first. Nor is
  // the map's order it: the map takes a name's second declaration late,
  // whatever its score, to show more names.
  bool more_used(SymbolRef a, SymbolRef b) const;

  // Every declaration, by name (bytes), then most used first (more_used).
  struct Named {
    std::string_view name;
    SymbolRef declaration;
  };
  std::span<const Named> by_name() const { return by_name_; }
  // The declarations called exactly `name`, most used first.
  std::span<const Named> named(std::string_view name) const;

  // The files whose code uses `name`, in file order: from the index for a
  // declared name, by a search of every file's uses for any other.
  std::vector<std::uint32_t> files_using(std::string_view name) const;

  // The files declaring `name`, in file order.
  std::vector<std::uint32_t> files_declaring(NameId name) const;
  // How many files declare it.
  std::size_t declarer_count(NameId name) const;
  // The files whose code uses a declared name, in file order; none for a
  // name nothing declares.
  std::span<const std::uint32_t> users_of(NameId name) const;
  // A declared name by its id, or none for a name nothing declares.
  std::optional<std::string_view> declared_name(NameId name) const;

  // How many directories hold a file whose module goes by `module`
  // (module_name): more than one, and the module's name alone does not say
  // which is meant.
  std::size_t module_directories(NameId module) const;

  // A digest of everything the run gave, to tell a later run of the same tree
  // that gave the same from one that did not.
  std::uint64_t digest() const { return digest_; }

 private:
  // Where `name` stands in declared_ids_, or none for a name nothing declares.
  std::optional<std::size_t> slot_of(NameId name) const;

  std::string root_;
  std::vector<FileEntry> files_;
  std::vector<std::uint32_t> by_path_;  // the files by path
  std::vector<std::uint32_t> path_orders_;  // the inverse of by_path_
  std::vector<std::vector<SymbolExtent>> extents_;
  std::vector<FileUses> uses_;
  std::vector<std::vector<std::uint32_t>> ranks_;
  std::vector<std::uint32_t> file_ranks_;
  std::vector<std::vector<double>> scores_;
  std::vector<double> file_weights_;
  std::vector<double> file_use_;
  std::vector<Named> by_name_;
  // Declared names used in code: for the i-th declared name id (sorted),
  // its users are user_files_[user_starts_[i], user_starts_[i + 1]).
  std::vector<NameId> declared_ids_;
  std::vector<std::uint32_t> user_starts_;
  std::vector<std::uint32_t> user_files_;
  // The same for the files declaring each, and one spelling of each.
  std::vector<std::uint32_t> declarer_starts_;
  std::vector<std::uint32_t> declarer_files_;
  std::vector<std::string_view> declared_names_;
  // Each module name (module_name) with a directory holding a file of
  // that name, by name then directory, each pair once.
  std::vector<std::pair<NameId, NameId>> module_directories_;
  std::uint64_t digest_ = 0;
};

// The name a file's module goes by: its stem (the name without its
// extensions), or its directory's name for a Go file, whose package is its
// directory, and for a file that stands for its directory (`index`,
// `__init__`, `mod`, `lib`, `main`), none for such a file at the root. Not
// `__init__` or `index` themselves: code names a package by its directory,
// and Python code spells `__init__` in every `super().__init__()`.
std::optional<std::string_view> module_name(std::string_view path);

// The digest TreeIndex::digest gives for a run's tree, taken before ranking.
std::uint64_t tree_digest(const std::string& resolved_root, const IndexedTree& tree);

// Walks, looks up and extracts `root` (the files of `languages`) gathering
// uses, as a map's run does, told to the options' progress and stopped by
// their cancellation ("cancelled"). `kept`, when given and made from a run
// that gave the same, is returned again instead of a new index.
Result<std::shared_ptr<const TreeIndex>> index_tree(std::string_view root, const IndexOptions& options,
                                                    const LanguageSelection& languages,
                                                    std::shared_ptr<const TreeIndex> kept = nullptr);

}  // namespace brevlo
