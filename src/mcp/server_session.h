#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <optional>
#include <string_view>

#include "cache/memory_cache.h"
#include "common/cancellation.h"
#include "cache/tiered_cache.h"
#include "common/error.h"
#include "context_map/map_format.h"
#include "discovery/tree_watch.h"
#include "indexer/kept_tree_ranks.h"
#include "indexer/tree_index.h"
#include "indexer/index_options.h"
#include "languages/language.h"
#include "mcp/client_roots.h"
#include "mcp/progress_notifications.h"
#include "mcp/protocol_revision.h"
#include "ranking/fit.h"
#include "ranking/ranking.h"

namespace brevlo {

// What the server is started with.
struct ServerOptions {
  IndexOptions index;
  // BREVLO_RANKING, none when unset: the plain get_map method then ranks by
  // declarations and the get_map tool by references.
  std::optional<Ranking> ranking{};
  std::uint64_t cache_bytes = 0;  // cap of the extraction cache kept between requests; 0 keeps none
  // The languages read when a request does not say; none: the first
  // languages for the plain get_map method, every language for the tool.
  std::optional<LanguageSelection> languages = {};
  // The cache on disk, behind the one in memory; null for none. Owned by the
  // caller, outliving the session.
  ExtractionCache* disk_cache = nullptr;
  // BREVLO_WATCH: whether the trees the memory cache holds are watched for
  // changes instead of walked on every request.
  TreeWatch::Mode watch = TreeWatch::Mode::On;
  // BREVLO_MAX_FILE_MB in bytes, none when unset: the plain get_map method
  // then takes files of any size, the tool those up to its default.
  std::optional<std::uint64_t> largest_file_bytes = {};
  // BREVLO_HISTORY; none when unset: the plain get_map method then ranks
  // without the repository's history and the get_map tool with it.
  std::optional<bool> history{};
  // BREVLO_FORMAT; none when unset: the plain get_map method then writes
  // JSON and the get_map tool its own default.
  std::optional<MapFormat> format{};
};

// How the server reaches the client between responses: lines for `send`
// (none when it is empty), progress at most once per `progress_interval`;
// how it tells the user what the client need not hear; and requests of the
// server's own through `ask` (none when it is empty).
struct Notifications {
  NotificationSink send{};
  std::chrono::milliseconds progress_interval{100};
  // Lines for the user rather than the client (standard error); none when
  // it is empty.
  NotificationSink diagnostics{};
  ClientQuestion ask{};
};

// What the server holds from one request to the next: the options it was
// started with, how it notifies, the extraction cache, and the revision a
// client's `initialize` agreed on. Every method handler receives it; answers
// never depend on what the cache holds, only on the tree at the time of the
// request.
class ServerSession {
 public:
  explicit ServerSession(ServerOptions options = {}, Notifications notifications = {});

  const ServerOptions& options() const { return options_; }
  const Notifications& notifications() const { return notifications_; }

  // The fitted map of the files of `languages` under `root` within
  // `token_budget` of the text in `format`, built with the session's index options and cache, ranked
  // as `ranking` asks, told to `progress` when given; stopped early, with an
  // error, once `cancellation` is raised.
  Result<FittedMap> build_map(std::string_view root, std::uint64_t token_budget, const RankingRequest& ranking,
                              const LanguageSelection& languages, std::uint64_t largest_file_bytes,
                              IndexProgress* progress = nullptr,
                              const CancellationFlag* cancellation = nullptr, MapFormat format = MapFormat::Json);

  // The index of the files of `languages` under `root`, as the tree stands
  // now: found as a map's run finds it (the watch of a watched tree, else a
  // walk) and looked up with the session's cache, told to `progress`,
  // stopped by `cancellation`. The index is kept and given again while the
  // tree stays as it was (a watched tree's generation, else a run that gives
  // the same), so that ranking and indexing the names happen once per state
  // of the tree.
  Result<std::shared_ptr<const TreeIndex>> tree_index(std::string_view root, const LanguageSelection& languages,
                                                      IndexProgress* progress = nullptr,
                                                      const CancellationFlag* cancellation = nullptr);

  // The revision of requests that name none: the newest with a handshake
  // until a client's `initialize` agrees on another. Revisions with a
  // handshake scope it to the process.
  Revision handshake_revision() const { return handshake_revision_; }
  void agree_on(Revision revision) { handshake_revision_ = revision; }

  // Null when the cache is off.
  const MemoryCache* cache() const { return cache_.get(); }

  // The watch kept for the tree at `resolved_root`, or null.
  const TreeWatch* watch_of(const std::string& resolved_root) const;
  // The references ranking's tree ranks kept for that tree, or null.
  const KeptTreeRanks* tree_ranks_of(const std::string& resolved_root) const;

  // The client's roots, as the handshake offered them.
  ClientRoots& roots() { return roots_; }

 private:
  // A request as far as its answer goes, with its focus paths as the run
  // resolves them, against the tree's generation.
  struct AnswerKey {
    std::uint64_t generation = 0;
    std::uint64_t token_budget = 0;
    RankingRequest ranking;
    LanguageSelection languages;
    // The tool and the plain method pass over files past different sizes.
    std::uint64_t largest_file_bytes = 0;
    // The HEAD commit when the ranking reads the history: a commit moves it
    // without changing a file of the tree.
    std::string history_head;
    // The budget counts the bytes of the text in this format.
    MapFormat format = MapFormat::Json;

    bool operator==(const AnswerKey&) const = default;
  };
  struct WatchedTree {
    WatchedTree(TreeWatch::Mode mode, const std::string& root, const GitUserEnvironment& user);
    TreeWatch watch;
    std::list<std::pair<AnswerKey, FittedMap>> answers;  // most recent first
    // For any focus on the tree as it stands.
    KeptTreeRanks ranks;
    // The tree's index, of `index_languages`, at the watch's `index_generation`.
    std::shared_ptr<const TreeIndex> index;
    std::uint64_t index_generation = 0;
    std::optional<LanguageSelection> index_languages;
    std::uint64_t last_request = 0;
  };

  WatchedTree* watched_tree(const std::string& resolved_root);
  void keep_answer(WatchedTree& tree, const AnswerKey& key, const FittedMap& map);
  void drop_trees_out_of_cache(const std::string& kept_root);
  void tell(std::vector<std::string> lines) const;

  ServerOptions options_;
  Notifications notifications_;
  std::unique_ptr<MemoryCache> cache_;
  Revision handshake_revision_ = kNewestHandshakeRevision;
  ClientRoots roots_;
  // The memory tier in front of the disk's, when there are both.
  std::unique_ptr<TieredCache> tiers_;
  std::map<std::string, std::unique_ptr<WatchedTree>> trees_;  // by resolved root
  // The last index of a tree nobody watches.
  std::shared_ptr<const TreeIndex> unwatched_index_;
  std::uint64_t requests_ = 0;
};

}  // namespace brevlo
