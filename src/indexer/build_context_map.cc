#include "indexer/build_context_map.h"

#include <future>
#include <memory>
#include <utility>

#include "cache/history_cache.h"
#include "discovery/git_history.h"
#include "discovery/root.h"
#include "indexer/index_files.h"
#include "languages/provided_names.h"
#include "ranking/change_activity.h"
#include "ranking/co_change.h"

namespace brevlo {
namespace {

// The history of the repository that holds `resolved_root`, or null when
// there is none to read.
std::shared_ptr<const ChangeHistory> load_history(const std::string& resolved_root, HistoryCache* cache) {
  std::optional<RepositoryHead> head = find_repository_head(resolved_root);
  if (!head) return nullptr;
  if (cache != nullptr) return cache->history(*head, HistoryLimits{});
  return std::make_shared<const ChangeHistory>(read_change_history(*head));
}

}  // namespace

Result<FittedMap> build_context_map(std::string_view root, std::uint64_t token_budget, const RankingRequest& request,
                                    const IndexOptions& options, const LanguageSelection& languages,
                                    MapFormat format) {
  // Focus paths are checked before the walk, so that a wrong one is told at
  // once, and handed to the ranking relative to the root.
  RankingRequest ranking = request;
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
    // and parsed, which do not need it.
    if (reads_history) history = std::async(std::launch::async, load_history, *resolved, options.history);
  }
  Result<Discovery> found = discover(root, gathering_for(ranking), options, languages);
  if (!found) return found.error();
  // Ranking a large tree takes a while too; a run cancelled by now is not
  // worth it.
  if (cancelled(options.cancellation)) return Error("cancelled");
  Discovery& discovery = found.value();
  IndexedTree& tree = discovery.indexed;
  tree.extents = {};
  RankingInput input{tree.files, file_records(tree.files, tree.uses, tree.other_uses, tree.other_paths)};
  input.provided = language_provides;
  const std::shared_ptr<const ChangeHistory> read = history.valid() ? history.get() : nullptr;
  if (read != nullptr) {
    // What was worked on lately counts more, and a focus's partners are
    // near it.
    input.priors.push_back(change_activity_prior(*read, tree.files, input.records.size()));
    if (!ranking.focus.paths.empty()) {
      input.priors.push_back(co_change_prior(*read, ranking.focus.paths, tree.files, input.records.size()));
    }
  }
  const SymbolOrder order = rank_symbols(ranking, input);
  if (cancelled(options.cancellation)) return Error("cancelled");
  // The uses are done with: freed before the map is made.
  tree.uses = {};
  tree.other_uses = {};
  tree.other_paths = {};
  return fit_in_order(discovery.resolved_root, std::move(tree.files), order, discovery.scanned_files, token_budget,
                      format);
}

}  // namespace brevlo
