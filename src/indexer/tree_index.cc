/*
 * Turns one run's tree into lookup tables and answers questions from them, mostly by binary
 * search. The constructor digests and ranks the tree, takes over its files, then builds tables by
 * path, by name and by module, which the const query methods read. A file's number is its position
 * in files_, and the other per-file arrays follow it. The per-name tables are keyed by a slot, the
 * position of a name's id among the sorted ids of declared names. index_tree runs discovery and
 * hands back the earlier index when root and digest agree.
 */
#include "indexer/tree_index.h"

#include <xxhash.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "common/paths.h"
#include "languages/provided_names.h"
#include "ranking/ranking_input.h"
#include "ranking/reference_ranking.h"

namespace brevlo {
namespace {

// The largest value, so std::min replaces it with the first real rank and a file without
// declarations sorts after the ranked ones.
constexpr std::uint32_t kUnranked = std::numeric_limits<std::uint32_t>::max();

class Digest {
 public:
  Digest() : state_(XXH3_createState()) { XXH3_64bits_reset(state_.get()); }

  void add(std::string_view bytes) {
    // The length goes in first to keep field boundaries: without it "ab" then "c" would feed the
    // same bytes as "a" then "bc".
    add(std::uint64_t{bytes.size()});
    XXH3_64bits_update(state_.get(), bytes.data(), bytes.size());
  }
  void add(std::uint64_t value) { XXH3_64bits_update(state_.get(), &value, sizeof value); }
  std::uint64_t value() const { return XXH3_64bits_digest(state_.get()); }

 private:
  // The state comes from XXH3_createState, so it has to be released by XXH3_freeState and not by
  // delete.
  struct Free {
    void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
  };
  std::unique_ptr<XXH3_state_t, Free> state_;
};

void add_uses(Digest& digest, const FileUses& uses) {
  digest.add(std::uint64_t{uses.names.size()});
  for (NameId name : uses.names) digest.add(name);
  // One bit per flag: a file that is generated and has its lines kept, but is not minified, adds 1
  // | 4 = 5.
  digest.add(std::uint64_t{uses.generated} | std::uint64_t{uses.minified} << 1 |
             std::uint64_t{uses.lines.kept()} << 2);
  // The lines move with an edit that leaves the names as they were.
  digest.add(uses.lines.bytes());
}

bool stands_for_directory(std::string_view stem) {
  for (std::string_view name : {"index", "__init__", "mod", "lib", "main"}) {
    if (stem == name) return true;
  }
  return false;
}

}  // namespace

// For example `src/net/http.cc` gives `http`, `src/net/index.ts` gives `net` and the Go file
// `pkg/store/a.go` gives `store`, while `main.py` at the root has no directory to name it and
// gives none.
std::optional<std::string_view> module_name(std::string_view path) {
  const std::string_view stem = file_stem(path);
  const bool by_directory = language_for_path(path) == Language::Go || stands_for_directory(stem);
  const std::string_view module = by_directory ? file_name(directory_of(path)) : stem;
  if (module.empty()) return std::nullopt;
  return module;
}

// Hashes the fields in a fixed order, with counts ahead of the lists of files, symbols and other
// paths. The order of files matters too: the same files walked in another order give another
// digest.
std::uint64_t tree_digest(const std::string& resolved_root, const IndexedTree& tree) {
  Digest digest;
  digest.add(resolved_root);
  digest.add(std::uint64_t{tree.files.size()});
  for (std::size_t f = 0; f < tree.files.size(); ++f) {
    const FileEntry& file = tree.files[f];
    digest.add(file.path);
    digest.add(std::uint64_t{file.symbols.size()});
    for (const SymbolEntry& symbol : file.symbols) {
      digest.add(symbol.name);
      digest.add(std::uint64_t{static_cast<unsigned>(symbol.kind)});
      digest.add(symbol.line);
      digest.add(symbol.signature.value_or(std::string()));
      // A missing signature and an empty one both add an empty string above; this flag tells them
      // apart.
      digest.add(std::uint64_t{symbol.signature.has_value()});
    }
    // Extents and uses may cover fewer files than the tree has, whereas other_uses below must have
    // an entry for each of other_paths.
    if (f < tree.extents.size()) {
      for (const SymbolExtent& extent : tree.extents[f]) {
        digest.add(extent.last_line);
        digest.add(extent.container);
      }
    }
    if (f < tree.uses.size()) add_uses(digest, tree.uses[f]);
  }
  digest.add(std::uint64_t{tree.other_paths.size()});
  for (std::size_t o = 0; o < tree.other_paths.size(); ++o) {
    digest.add(tree.other_paths[o]);
    add_uses(digest, tree.other_uses[o]);
  }
  return digest.value();
}

TreeIndex::TreeIndex(std::string resolved_root, IndexedTree tree) : root_(std::move(resolved_root)) {
  // Digest and ranking both read the tree, so they come before its parts are moved out below.
  digest_ = tree_digest(root_, tree);
  // The map's references ranking without a focus, with the scores it
  // orders by, from one ranking of the tree.
  RankingInput input{tree.files, file_records(tree.files, tree.uses, tree.other_uses, tree.other_paths)};
  input.provided = language_provides;
  const TreeRanks tree_ranks = rank_tree(input.files, input.records, input.priors, input.provided);
  scores_ = reference_scores(input.files, input.records, input.priors, tree_ranks, Focus{});
  const SymbolOrder order = rank_by_references(input, tree_ranks, Focus{});
  file_use_ = tree_ranks.rank;
  file_weights_ = tree_ranks.weights;

  files_ = std::move(tree.files);
  extents_ = std::move(tree.extents);
  uses_ = std::move(tree.uses);
  // Brings both arrays to one entry per declaring file, so that the files appended next get the
  // same number in all three.
  extents_.resize(files_.size());
  uses_.resize(files_.size());
  for (std::size_t f = 0; f < files_.size(); ++f) {
    // Extraction gives an extent per symbol; a shorter list is only ever
    // one made by hand, read as declarations on one line at the top level.
    for (std::size_t s = extents_[f].size(); s < files_[f].symbols.size(); ++s) {
      extents_[f].push_back(SymbolExtent{files_[f].symbols[s].line, {}});
    }
  }
  // Appending leaves the numbers the ranking used for declaring files valid: with 3 of those, the
  // first file without declarations becomes file 3.
  for (std::size_t o = 0; o < tree.other_paths.size(); ++o) {
    files_.push_back(FileEntry{std::move(tree.other_paths[o]), {}});
    extents_.emplace_back();
    uses_.push_back(std::move(tree.other_uses[o]));
  }

  by_path_.resize(files_.size());
  for (std::uint32_t f = 0; f < files_.size(); ++f) by_path_[f] = f;
  std::sort(by_path_.begin(), by_path_.end(),
            [this](std::uint32_t a, std::uint32_t b) { return files_[a].path < files_[b].path; });
  path_orders_.resize(files_.size());
  // Inverts the permutation: by_path_ {2, 0, 1} gives path_orders_ {1, 2, 0}.
  for (std::uint32_t at = 0; at < by_path_.size(); ++at) path_orders_[by_path_[at]] = at;
  // The ranking saw the declaring files alone; the appended ones get no scores, and 0 for use and
  // weight.
  scores_.resize(files_.size());
  file_use_.resize(files_.size(), 0.0);
  file_weights_.resize(files_.size(), 0.0);
  ranks_.resize(files_.size());
  file_ranks_.assign(files_.size(), kUnranked);
  for (std::size_t f = 0; f < files_.size(); ++f) ranks_[f].assign(files_[f].symbols.size(), kUnranked);
  for (std::size_t position = 0; position < order.size(); ++position) {
    const SymbolRef ref = order[position];
    const auto rank = static_cast<std::uint32_t>(position);
    ranks_[ref.file][ref.symbol] = rank;
    file_ranks_[ref.file] = std::min(file_ranks_[ref.file], rank);
  }

  // The names are views into files_, so files_ must stay unaltered from here on.
  for (std::uint32_t f = 0; f < files_.size(); ++f) {
    for (std::uint32_t s = 0; s < files_[f].symbols.size(); ++s) {
      by_name_.push_back(Named{files_[f].symbols[s].name, SymbolRef{f, s}});
    }
  }
  // more_used reads the weights, file use and scores, which therefore have to be in place before
  // this sort.
  std::sort(by_name_.begin(), by_name_.end(), [this](const Named& a, const Named& b) {
    if (a.name != b.name) return a.name < b.name;
    return more_used(a.declaration, b.declaration);
  });

  // The users of each declared name, counted, then placed.
  for (const Named& named : by_name_) {
    const NameId id = name_id(named.name);
    // Equal names are adjacent in by_name_, so comparing with the last id drops the repeats. The
    // ids still follow the order of the names, while slot_of needs them sorted by id.
    if (declared_ids_.empty() || declared_ids_.back() != id) declared_ids_.push_back(id);
  }
  keep_distinct(declared_ids_);
  // The declarers, in file order, each file once per name.
  declared_names_.resize(declared_ids_.size());
  std::vector<std::pair<std::size_t, std::uint32_t>> declarations;
  for (const Named& named : by_name_) {
    // The lookup cannot fail, since declared_ids_ was filled from these same names.
    const std::size_t slot = *slot_of(name_id(named.name));
    declared_names_[slot] = named.name;
    declarations.emplace_back(slot, named.declaration.file);
  }
  std::sort(declarations.begin(), declarations.end());
  // A file declaring a name several times, as with overloads, would otherwise count as several
  // declarers.
  declarations.erase(std::unique(declarations.begin(), declarations.end()), declarations.end());
  declarer_starts_.assign(declared_ids_.size() + 1, 0);
  for (const auto& [slot, file] : declarations) {
    // Counts go one place to the right, so the running sum below turns them into start offsets: 2,
    // 1 and 3 declarers are stored as {0, 2, 1, 3} and become {0, 2, 3, 6}. Slot 1 then owns the
    // range from 2 up to 3.
    ++declarer_starts_[slot + 1];
    declarer_files_.push_back(file);
  }
  for (std::size_t i = 1; i < declarer_starts_.size(); ++i) declarer_starts_[i] += declarer_starts_[i - 1];

  // The same counting for users, in two passes over the uses; names that nothing declares have no
  // slot and are skipped.
  std::vector<std::uint32_t> counts(declared_ids_.size() + 1, 0);
  for (const FileUses& uses : uses_) {
    for (NameId id : uses.names) {
      if (std::optional<std::size_t> slot = slot_of(id)) ++counts[*slot + 1];
    }
  }
  for (std::size_t i = 1; i < counts.size(); ++i) counts[i] += counts[i - 1];
  // The offsets are copied because counts goes on as the write cursors, each moving forward as its
  // slot fills. Files are visited in ascending order, which leaves each slot's users in file
  // order.
  user_starts_ = counts;
  user_files_.resize(counts.back());
  for (std::uint32_t f = 0; f < uses_.size(); ++f) {
    for (NameId id : uses_[f].names) {
      if (std::optional<std::size_t> slot = slot_of(id)) user_files_[counts[*slot]++] = f;
    }
  }

  for (const FileEntry& file : files_) {
    if (std::optional<std::string_view> module = module_name(file.path)) {
      module_directories_.emplace_back(name_id(*module), name_id(directory_of(file.path)));
    }
  }
  std::sort(module_directories_.begin(), module_directories_.end());
  // A header and a source of one stem in one directory give the same pair, which must count as one
  // directory.
  module_directories_.erase(std::unique(module_directories_.begin(), module_directories_.end()),
                            module_directories_.end());
}

// The pairs are sorted by module first, so a module's directories form one run whose length is the
// answer: a stem found in two directories gives 2, an unknown module 0.
std::size_t TreeIndex::module_directories(NameId module) const {
  using Entry = std::pair<NameId, NameId>;
  const auto first = std::lower_bound(module_directories_.begin(), module_directories_.end(), module,
                                      [](const Entry& entry, NameId id) { return entry.first < id; });
  const auto last = std::upper_bound(first, module_directories_.end(), module,
                                     [](NameId id, const Entry& entry) { return id < entry.first; });
  return static_cast<std::size_t>(last - first);
}

// Each key decides only when the ones before it tie. Line and then symbol position settle
// declarations within one file, so two different ones there never compare equal, even on the same
// line.
bool TreeIndex::more_used(SymbolRef a, SymbolRef b) const {
  if (file_weight(a.file) != file_weight(b.file)) return file_weight(a.file) > file_weight(b.file);
  if (file_use(a.file) != file_use(b.file)) return file_use(a.file) > file_use(b.file);
  if (score(a) != score(b)) return score(a) > score(b);
  if (a.file != b.file && path(a.file) != path(b.file)) return path(a.file) < path(b.file);
  return std::pair(symbols(a.file)[a.symbol].line, a.symbol) < std::pair(symbols(b.file)[b.symbol].line, b.symbol);
}

// Searches the path-sorted numbers and requires the same bytes, so the path is not normalized
// here.
std::optional<std::uint32_t> TreeIndex::file_at(std::string_view path) const {
  auto at = std::lower_bound(by_path_.begin(), by_path_.end(), path,
                             [this](std::uint32_t file, std::string_view p) { return files_[file].path < p; });
  if (at == by_path_.end() || files_[*at].path != path) return std::nullopt;
  return *at;
}

std::span<const TreeIndex::Named> TreeIndex::named(std::string_view name) const {
  // Compares names alone, so the empty SymbolRef in the probe has no effect. The run found keeps
  // the more_used order from the constructor's sort.
  auto [first, last] = std::equal_range(by_name_.begin(), by_name_.end(), Named{name, {}},
                                        [](const Named& a, const Named& b) { return a.name < b.name; });
  return {first, last};
}

std::vector<std::uint32_t> TreeIndex::files_using(std::string_view name) const {
  const NameId id = name_id(name);
  std::vector<std::uint32_t> files;
  // A declared name that no file uses ends here with an empty list, without the scan below.
  if (std::optional<std::size_t> slot = slot_of(id)) {
    files.assign(user_files_.begin() + user_starts_[*slot], user_files_.begin() + user_starts_[*slot + 1]);
    return files;
  }
  // Undeclared names have no slot, so each file is searched in turn; the binary search relies on
  // each file's name ids being sorted.
  for (std::uint32_t f = 0; f < uses_.size(); ++f) {
    if (std::binary_search(uses_[f].names.begin(), uses_[f].names.end(), id)) files.push_back(f);
  }
  return files;
}

std::optional<std::size_t> TreeIndex::slot_of(NameId name) const {
  auto at = std::lower_bound(declared_ids_.begin(), declared_ids_.end(), name);
  if (at == declared_ids_.end() || *at != name) return std::nullopt;
  return static_cast<std::size_t>(at - declared_ids_.begin());
}

std::vector<std::uint32_t> TreeIndex::files_declaring(NameId name) const {
  const std::optional<std::size_t> slot = slot_of(name);
  if (!slot) return {};
  return std::vector<std::uint32_t>(declarer_files_.begin() + declarer_starts_[*slot],
                                    declarer_files_.begin() + declarer_starts_[*slot + 1]);
}

std::size_t TreeIndex::declarer_count(NameId name) const {
  const std::optional<std::size_t> slot = slot_of(name);
  return slot ? declarer_starts_[*slot + 1] - declarer_starts_[*slot] : 0;
}

// Unlike files_declaring, which copies, this returns a view into the index, valid while the index
// lives.
std::span<const std::uint32_t> TreeIndex::users_of(NameId name) const {
  const std::optional<std::size_t> slot = slot_of(name);
  if (!slot) return {};
  return std::span(user_files_).subspan(user_starts_[*slot], user_starts_[*slot + 1] - user_starts_[*slot]);
}

std::optional<std::string_view> TreeIndex::declared_name(NameId name) const {
  const std::optional<std::size_t> slot = slot_of(name);
  if (!slot) return std::nullopt;
  return declared_names_[*slot];
}

Result<std::shared_ptr<const TreeIndex>> index_tree(std::string_view root, const IndexOptions& options,
                                                    const LanguageSelection& languages,
                                                    std::shared_ptr<const TreeIndex> kept) {
  Result<Discovery> found = discover(root, Gathering{.uses = true}, options, languages);
  if (!found) return found.error();
  // Checked before the digest is computed or an index built, so a cancelled run neither returns
  // `kept` nor pays for ranking.
  if (cancelled(options.cancellation)) return Error("cancelled");
  Discovery& discovery = *found;
  // The root is compared first, which spares hashing the whole tree when it differs. On a match
  // the new run's data is dropped and the ranking is not repeated.
  if (kept && kept->root() == discovery.resolved_root &&
      kept->digest() == tree_digest(discovery.resolved_root, discovery.indexed)) {
    return kept;
  }
  return std::make_shared<const TreeIndex>(std::move(discovery.resolved_root), std::move(discovery.indexed));
}

}  // namespace brevlo
