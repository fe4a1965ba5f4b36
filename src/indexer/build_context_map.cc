#include "indexer/build_context_map.h"

#include <future>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "cache/history_cache.h"
#include "common/thread_count.h"
#include "discovery/git_history.h"
#include "discovery/root.h"
#include "discovery/tree_watch.h"
#include "indexer/index_files.h"
#include "indexer/kept_tree_ranks.h"
#include "languages/provided_names.h"
#include "ranking/change_activity.h"
#include "ranking/co_change.h"
#include "ranking/fit.h"
#include "ranking/pack.h"
#include "ranking/reference_ranking.h"

namespace brevlo {
namespace {

// The history of the repository whose HEAD is `head`.
std::shared_ptr<const ChangeHistory> load_history(const RepositoryHead& head, HistoryCache* cache) {
  if (cache != nullptr) return cache->history(head, HistoryLimits{});
  return std::make_shared<const ChangeHistory>(read_change_history(head));
}

// The order of `input` as `request` ranks it. The references ranking's tree
// ranks depend on the files and the priors that hold whatever the focus (those
// in `input` when called), not on the focus: on a watched tree they are taken
// from the options' kept ranks while the watch says the tree is unchanged, so
// that a new focus costs only what it adds. `focus_priors` join the input
// after the tree is ranked.
SymbolOrder rank_run(const RankingRequest& request, RankingInput& input, std::vector<FilePrior> focus_priors,
                     const std::string& resolved_root, const IndexOptions& options,
                     const LanguageSelection& languages, const std::string& history_head, PackChoice* choice) {
  if (request.ranking != Ranking::References) {
    for (FilePrior& prior : focus_priors) input.priors.push_back(std::move(prior));
    return rank_symbols(request, input);
  }
  std::optional<TreeRanksKey> key;
  if (options.ranks != nullptr && options.tree != nullptr && options.tree->root() == resolved_root &&
      options.tree->watching()) {
    key = TreeRanksKey{.generation = options.tree->generation(),
                       .languages = languages,
                       .largest_file_bytes = options.largest_file_bytes,
                       .history_head = history_head};
  }
  const TreeRanks* tree = key ? options.ranks->find(*key) : nullptr;
  std::optional<TreeRanks> own;
  if (tree == nullptr) {
    TreeRanks ranked = rank_tree(input.files, input.records, input.priors, input.provided);
    tree = key ? &options.ranks->keep(*key, std::move(ranked)) : &own.emplace(std::move(ranked));
  }
  for (FilePrior& prior : focus_priors) input.priors.push_back(std::move(prior));
  return rank_by_references(input, *tree, request.focus, choice);
}

}  // namespace

Result<FittedMap> build_context_map(std::string_view root, std::uint64_t token_budget, const RankingRequest& request,
                                    const IndexOptions& options, const LanguageSelection& languages,
                                    MapFormat format) {
  // Focus paths are checked before the walk, so that a wrong one is told at
  // once, and handed to the ranking relative to the root.
  RankingRequest ranking = request;
  IndexOptions run = options;
  std::future<std::shared_ptr<const ChangeHistory>> history;
  const bool reads_history = ranking.history && ranking.ranking == Ranking::References;
  if (!ranking.focus.paths.empty() || reads_history) {
    Result<std::string> resolved = resolve_root(root);
    if (!resolved) return resolved.error();
    for (std::string& path : ranking.focus.paths) {
      Result<std::string> below = path_below_root(*resolved, path);
      if (!below) return below.error();
      path = std::move(*below);
    }
    // The history is read on a thread of its own while the tree is walked
    // and parsed, which do not need it. A run on one thread reads it on that
    // thread, after the parse: once a second thread exists, glibc's
    // allocator takes its locked path for every allocation of the parse,
    // and on tokio the second thread cost 4% more CPU than the read itself.
    // A tree in no repository has no history to wait for: no thread, and
    // the CPUs are not counted (once for the run otherwise).
    std::optional<RepositoryHead> head = reads_history ? find_repository_head(*resolved) : std::nullopt;
    if (head) {
      if (run.threads == 0) run.threads = available_cpus();
      history = std::async(run.threads == 1 ? std::launch::deferred : std::launch::async, load_history,
                           std::move(*head), options.history);
    }
  }
  // A map shows no extents, and one ranked by references no more of a
  // signature than the ranking reads.
  run.handed.extents = false;
  if (ranking.ranking == Ranking::References) run.handed.signature_bytes = kSignatureBytesRead;
  Result<Discovery> found = discover(root, gathering_for(ranking), run, languages);
  if (!found) return found.error();
  // Ranking a large tree takes a while too; a run cancelled by now is not
  // worth it.
  if (cancelled(options.cancellation)) return Error("cancelled");
  Discovery& discovery = found.value();
  IndexedTree& tree = discovery.indexed;
  RankingInput input{tree.files, file_records(tree.files, tree.uses, tree.other_uses, tree.other_paths)};
  input.provided = language_provides;
  std::vector<FilePrior> focus_priors;
  const std::shared_ptr<const ChangeHistory> read = history.valid() ? history.get() : nullptr;
  if (read != nullptr) {
    // What was worked on lately counts more, whatever the focus; a focus's
    // partners are near it.
    input.priors.push_back(change_activity_prior(*read, tree.files, input.records.size()));
    if (!ranking.focus.paths.empty()) {
      focus_priors.push_back(co_change_prior(*read, ranking.focus.paths, tree.files, input.records.size()));
    }
  }
  // The references ranking hands each declaration it takes to the packing
  // at once and stops once the map is full: a map of a hundred declarations
  // does not wait for the order of the tree's thousands.
  MapRoom room = map_room(discovery.resolved_root, token_budget, format);
  std::optional<PackChoice> choice;
  if (ranking.ranking == Ranking::References) choice.emplace(room.root, tree.files, room.cap, format);
  const SymbolOrder order = rank_run(ranking, input, std::move(focus_priors), discovery.resolved_root, options,
                                     languages, read != nullptr ? read->head : std::string(),
                                     choice ? &*choice : nullptr);
  if (cancelled(options.cancellation)) return Error("cancelled");
  // The uses are done with: freed before the map is made.
  tree.uses = {};
  tree.other_uses = {};
  tree.other_paths = {};
  if (choice) {
    return fit_chosen(std::move(room), std::move(tree.files), order, *choice, discovery.scanned_files, token_budget);
  }
  return fit_in_order(discovery.resolved_root, std::move(tree.files), order, discovery.scanned_files, token_budget,
                      format);
}

}  // namespace brevlo
