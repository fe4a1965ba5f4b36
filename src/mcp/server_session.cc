#include "mcp/server_session.h"

#include <unistd.h>

#include <utility>

#include "discovery/root.h"
#include "discovery/git_history.h"
#include "indexer/build_context_map.h"
#include "indexer/index_files.h"

namespace brevlo {
namespace {

// Trees watched at once: each holds a descriptor of the kernel's, of which a
// user gets few (fs.inotify.max_user_instances, 128 by default).
constexpr std::size_t kMaxWatchedTrees = 16;

// Answers kept per tree, and the largest kept: an answer is worth keeping
// for a client that asks again, not worth a second copy of a whole tree's
// symbols besides the cache's.
constexpr std::size_t kAnswersPerTree = 4;
constexpr std::uint64_t kMaxAnswerBytes = std::uint64_t{4} << 20;

std::uint64_t answer_bytes(const FittedMap& fitted) {
  std::uint64_t bytes = fitted.map.root.size();
  for (const FileEntry& file : fitted.map.files) {
    bytes += sizeof(FileEntry) + file.path.size() + file.symbols.size() * sizeof(SymbolEntry);
    for (const SymbolEntry& symbol : file.symbols) {
      bytes += symbol.name.size() + (symbol.signature ? symbol.signature->size() : 0);
    }
  }
  return bytes;
}

}  // namespace

ServerSession::WatchedTree::WatchedTree(TreeWatch::Mode mode, const std::string& root, const GitUserEnvironment& user)
    // Statuses for the files of every language: a request of fewer languages
    // passes over the others' statuses, and one tree serves them all.
    : watch(root, user, recognised_files(LanguageSelection::all()), mode) {}

ServerSession::ServerSession(ServerOptions options, Notifications notifications)
    : options_(std::move(options)),
      notifications_(std::move(notifications)),
      cache_(options_.cache_bytes > 0 ? std::make_unique<MemoryCache>(options_.cache_bytes) : nullptr),
      tiers_(cache_ && options_.disk_cache != nullptr ? std::make_unique<TieredCache>(*cache_, *options_.disk_cache)
                                                      : nullptr) {}

Result<std::shared_ptr<const TreeIndex>> ServerSession::tree_index(std::string_view root,
                                                                   const LanguageSelection& languages,
                                                                   IndexProgress* progress,
                                                                   const CancellationFlag* cancellation) {
  ++requests_;
  IndexOptions index = options_.index;
  index.progress = progress;
  index.cancellation = cancellation;
  if (tiers_) {
    index.cache = tiers_.get();
  } else if (cache_) {
    index.cache = cache_.get();
  } else {
    index.cache = options_.disk_cache;
  }
  // A tree is watched as for a map, and its index kept beside its answers.
  WatchedTree* tree = nullptr;
  if (cache_ && options_.watch != TreeWatch::Mode::Off) {
    if (Result<std::string> resolved = resolve_root(root)) tree = watched_tree(*resolved);
  }
  if (tree == nullptr) {
    Result<std::shared_ptr<const TreeIndex>> made = index_tree(root, index, languages, unwatched_index_);
    if (made) unwatched_index_ = *made;
    return made;
  }
  index.tree = &tree->watch;
  const bool refreshed = tree->watch.refresh(WalkWatch{progress, cancellation}) != nullptr;
  tell(tree->watch.take_notices());
  if (!refreshed) return Error("cancelled");
  // An unchanged tree: the index made of it, with no walk and no lookup.
  if (tree->watch.watching() && tree->index && tree->index_generation == tree->watch.generation() &&
      tree->index_languages == languages) {
    return tree->index;
  }
  Result<std::shared_ptr<const TreeIndex>> made = index_tree(root, index, languages, tree->index);
  tell(tree->watch.take_notices());
  if (made && tree->watch.watching()) {
    tree->index = *made;
    tree->index_generation = tree->watch.generation();
    tree->index_languages = languages;
  }
  drop_trees_out_of_cache(tree->watch.root());
  return made;
}

Result<FittedMap> ServerSession::build_map(std::string_view root, std::uint64_t token_budget,
                                          const RankingRequest& ranking, const LanguageSelection& languages,
                                          std::uint64_t largest_file_bytes, IndexProgress* progress,
                                          const CancellationFlag* cancellation, MapFormat format) {
  ++requests_;
  IndexOptions index = options_.index;
  index.largest_file_bytes = largest_file_bytes;
  index.progress = progress;
  index.cancellation = cancellation;
  if (tiers_) {
    index.cache = tiers_.get();
  } else if (cache_) {
    index.cache = cache_.get();
  } else {
    index.cache = options_.disk_cache;
  }

  // Watched trees are those the memory cache keeps: without it each request
  // reads every file anyway.
  WatchedTree* tree = nullptr;
  std::optional<AnswerKey> key;
  if (cache_ && options_.watch != TreeWatch::Mode::Off) {
    if (Result<std::string> resolved = resolve_root(root)) {
      tree = watched_tree(*resolved);
      key = AnswerKey{.token_budget = token_budget,
                      .ranking = ranking,
                      .languages = languages,
                      .largest_file_bytes = largest_file_bytes,
                      .history_head = {},
                      .format = format};
      // Focus paths as the run resolves them, links followed.
      for (std::string& path : key->ranking.focus.paths) {
        Result<std::string> below = path_below_root(*resolved, path);
        if (!below) {
          key.reset();
          break;
        }
        path = std::move(*below);
      }
      // The history weighs every file by its recent activity, with or
      // without a focus.
      if (key && key->ranking.history && key->ranking.ranking == Ranking::References) {
        if (std::optional<RepositoryHead> head = find_repository_head(*resolved)) key->history_head = head->commit;
      }
    }
  }
  if (tree != nullptr) {
    index.tree = &tree->watch;
    index.ranks = &tree->ranks;
    const bool refreshed = tree->watch.refresh(WalkWatch{progress, cancellation}) != nullptr;
    tell(tree->watch.take_notices());
    if (!refreshed) return Error("cancelled");
    // Same tree, same request: the same answer, whoever asks.
    if (key && tree->watch.watching()) {
      key->generation = tree->watch.generation();
      for (auto answer = tree->answers.begin(); answer != tree->answers.end(); ++answer) {
        if (answer->first != *key) continue;
        tree->answers.splice(tree->answers.begin(), tree->answers, answer);
        return answer->second;
      }
    }
  }

  Result<FittedMap> built = build_context_map(root, token_budget, ranking, index, languages, format);
  if (tree != nullptr) {
    tell(tree->watch.take_notices());
    if (built && key && tree->watch.watching()) {
      key->generation = tree->watch.generation();
      keep_answer(*tree, *key, *built);
    }
    drop_trees_out_of_cache(tree->watch.root());
  }
  return built;
}

const TreeWatch* ServerSession::watch_of(const std::string& resolved_root) const {
  auto found = trees_.find(resolved_root);
  return found == trees_.end() ? nullptr : &found->second->watch;
}

const KeptTreeRanks* ServerSession::tree_ranks_of(const std::string& resolved_root) const {
  auto found = trees_.find(resolved_root);
  return found == trees_.end() ? nullptr : &found->second->ranks;
}

ServerSession::WatchedTree* ServerSession::watched_tree(const std::string& resolved_root) {
  auto found = trees_.find(resolved_root);
  if (found == trees_.end()) {
    if (trees_.size() >= kMaxWatchedTrees) {
      auto oldest = trees_.begin();
      for (auto it = trees_.begin(); it != trees_.end(); ++it) {
        if (it->second->last_request < oldest->second->last_request) oldest = it;
      }
      trees_.erase(oldest);
    }
    found = trees_.emplace(resolved_root, std::make_unique<WatchedTree>(options_.watch, resolved_root, options_.index.user)).first;
  }
  found->second->last_request = requests_;
  return found->second.get();
}

void ServerSession::keep_answer(WatchedTree& tree, const AnswerKey& key, const FittedMap& map) {
  // Answers of an earlier state of the tree will never be asked for again.
  tree.answers.remove_if([&](const auto& answer) { return answer.first.generation != key.generation; });
  if (answer_bytes(map) > kMaxAnswerBytes) return;
  tree.answers.emplace_front(key, map);
  if (tree.answers.size() > kAnswersPerTree) tree.answers.pop_back();
}

void ServerSession::drop_trees_out_of_cache(const std::string& kept_root) {
  std::erase_if(trees_, [&](const auto& tree) {
    return tree.first != kept_root && !cache_->holds_below(tree.first);
  });
}

void ServerSession::tell(std::vector<std::string> lines) const {
  if (!notifications_.diagnostics) return;
  for (const std::string& line : lines) notifications_.diagnostics("brevlo: " + line);
}

}  // namespace brevlo
