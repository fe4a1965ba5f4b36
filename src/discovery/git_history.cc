#include "discovery/git_history.h"

#include <git2.h>
#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace brevlo {
namespace {

// The library's global state, set up once for the process: setting it up
// loads the system's certificates (some 30 ms), which a server asking for
// HEAD on every request must not pay each time.
class LibraryUse {
 public:
  LibraryUse() {
    git_libgit2_init();
    // No object cache: the read keeps itself the few trees it meets again
    // (TreeReader). The library's cache, filled and trimmed on every object
    // read, cost more time than it saved and 8 MiB of peak memory.
    git_libgit2_opts(GIT_OPT_ENABLE_CACHING, 0);
    // Every object read is hashed again to check it by default; the history
    // is a hint, and an object damaged in a way its compression does not
    // catch costs a hint, never a wrong map.
    git_libgit2_opts(GIT_OPT_ENABLE_STRICT_HASH_VERIFICATION, 0);
  }
  ~LibraryUse() { git_libgit2_shutdown(); }
  LibraryUse(const LibraryUse&) = delete;
  LibraryUse& operator=(const LibraryUse&) = delete;
};

void use_library() { static const LibraryUse library; }

template <typename T, void (*Free)(T*)>
struct Freer {
  void operator()(T* object) const { Free(object); }
};
using Repository = std::unique_ptr<git_repository, Freer<git_repository, git_repository_free>>;
using Commit = std::unique_ptr<git_commit, Freer<git_commit, git_commit_free>>;
using Tree = std::unique_ptr<git_tree, Freer<git_tree, git_tree_free>>;

Repository open_repository(const std::string& path, unsigned flags) {
  git_repository* raw = nullptr;
  if (git_repository_open_ext(&raw, path.c_str(), flags, nullptr) != 0) return nullptr;
  return Repository(raw);
}

std::string canonical(const char* path) {
  char* resolved = ::realpath(path, nullptr);
  if (resolved == nullptr) return {};
  std::string text(resolved);
  ::free(resolved);
  return text;
}

// The trees of the commit being compared and of the one compared before it.
// Walking back a line of history, a commit's parent is the next commit
// compared, and the parent's trees met now are met again then as that
// commit's own: kept, each is inflated once rather than twice.
class TreeReader {
 public:
  explicit TreeReader(git_repository* repository) : repository_(repository) {}

  // The tree `id` names, or null when it cannot be read.
  const git_tree* read(const git_oid& id) {
    for (const auto& [kept_id, tree] : fresh_) {
      if (git_oid_equal(&kept_id, &id)) return tree.get();
    }
    for (auto& [kept_id, tree] : kept_) {
      if (tree && git_oid_equal(&kept_id, &id)) {
        fresh_.emplace_back(kept_id, std::move(tree));
        return fresh_.back().second.get();
      }
    }
    git_tree* raw = nullptr;
    if (git_tree_lookup(&raw, repository_, &id) != 0) return nullptr;
    fresh_.emplace_back(id, Tree(raw));
    return raw;
  }

  // The trees read since the last call are kept for the next commit; those
  // read before are let go.
  void next_commit() {
    kept_.swap(fresh_);
    fresh_.clear();
  }

 private:
  git_repository* repository_;
  // A commit of a few files meets a few dozen trees at most: a list searched
  // in order beats a hash table.
  std::vector<std::pair<git_oid, Tree>> kept_;
  std::vector<std::pair<git_oid, Tree>> fresh_;
};

// The files that differ between two trees, gathered while they fit a
// commit of a few files.
struct ChangedFiles {
  TreeReader* trees = nullptr;
  std::uint32_t most = 0;
  std::vector<std::string> paths;
  bool too_many = false;
  bool unreadable = false;
};

bool is_tree(const git_tree_entry* entry) { return entry != nullptr && git_tree_entry_type(entry) == GIT_OBJECT_TREE; }

void compare_trees(ChangedFiles& changed, const git_tree* before, const git_tree* after, std::string& base);

// One name of two trees, either side absent (null). Folders are compared
// below; a submodule's commit is no file of this repository.
void compare_entries(ChangedFiles& changed, const git_tree_entry* before, const git_tree_entry* after,
                     std::string& base) {
  if (changed.too_many || changed.unreadable) return;
  if (before != nullptr && after != nullptr && git_oid_equal(git_tree_entry_id(before), git_tree_entry_id(after)) &&
      git_tree_entry_filemode(before) == git_tree_entry_filemode(after)) {
    return;
  }
  const std::size_t length = base.size();
  base += git_tree_entry_name(before != nullptr ? before : after);
  if (is_tree(before) || is_tree(after)) {
    const git_tree* old_tree = is_tree(before) ? changed.trees->read(*git_tree_entry_id(before)) : nullptr;
    const git_tree* new_tree = is_tree(after) ? changed.trees->read(*git_tree_entry_id(after)) : nullptr;
    if ((is_tree(before) && old_tree == nullptr) || (is_tree(after) && new_tree == nullptr)) {
      changed.unreadable = true;
    } else {
      base += '/';
      compare_trees(changed, old_tree, new_tree, base);
      base.pop_back();
    }
  }
  // A file on either side that is not a folder on that side.
  auto is_file = [](const git_tree_entry* entry) {
    return entry != nullptr && git_tree_entry_type(entry) == GIT_OBJECT_BLOB;
  };
  if (is_file(before) || is_file(after)) {
    if (changed.paths.size() == changed.most) {
      changed.too_many = true;
    } else {
      changed.paths.push_back(base);
    }
  }
  base.resize(length);
}

// Each name of `after` against the same name in `before`, then the names
// only `before` holds: lookups by name, so the comparison never depends on
// how the trees order their entries.
void compare_trees(ChangedFiles& changed, const git_tree* before, const git_tree* after, std::string& base) {
  const std::size_t new_count = after != nullptr ? git_tree_entrycount(after) : 0;
  for (std::size_t i = 0; i < new_count && !changed.too_many; ++i) {
    const git_tree_entry* entry = git_tree_entry_byindex(after, i);
    const git_tree_entry* old = before != nullptr ? git_tree_entry_byname(before, git_tree_entry_name(entry)) : nullptr;
    compare_entries(changed, old, entry, base);
  }
  const std::size_t old_count = before != nullptr ? git_tree_entrycount(before) : 0;
  for (std::size_t i = 0; i < old_count && !changed.too_many; ++i) {
    const git_tree_entry* entry = git_tree_entry_byindex(before, i);
    if (after != nullptr && git_tree_entry_byname(after, git_tree_entry_name(entry)) != nullptr) continue;
    compare_entries(changed, entry, nullptr, base);
  }
}

// A commit waiting in the walk, newest first, then by id.
struct QueuedCommit {
  git_time_t time = 0;
  git_oid id{};
  bool operator<(const QueuedCommit& other) const {
    if (time != other.time) return time < other.time;
    return git_oid_cmp(&id, &other.id) > 0;
  }
};

}  // namespace

std::optional<RepositoryHead> find_repository_head(const std::string& resolved_root) {
  use_library();
  Repository repository = open_repository(resolved_root, 0);
  if (!repository || git_repository_is_bare(repository.get())) return std::nullopt;
  const char* work_directory = git_repository_workdir(repository.get());
  if (work_directory == nullptr) return std::nullopt;
  std::string top = canonical(work_directory);
  if (top.empty()) return std::nullopt;
  if (top != "/") top += '/';
  const std::string root = resolved_root == "/" ? resolved_root : resolved_root + "/";
  // A root the library found no work tree above (a `.git` folder mapped
  // itself, a link out of the tree) has no place in its history.
  if (!root.starts_with(top)) return std::nullopt;

  git_oid head;
  if (git_reference_name_to_id(&head, repository.get(), "HEAD") != 0) return std::nullopt;
  git_commit* raw = nullptr;
  if (git_commit_lookup(&raw, repository.get(), &head) != 0) return std::nullopt;
  Commit commit(raw);
  char hex[GIT_OID_HEXSZ + 1];
  git_oid_tostr(hex, sizeof hex, &head);
  return RepositoryHead{
      .git_directory = git_repository_path(repository.get()),
      .prefix = root.substr(top.size()),
      .commit = hex,
  };
}

ChangeHistory read_change_history(const RepositoryHead& head, const HistoryLimits& limits) {
  ChangeHistory history;
  use_library();
  Repository repository = open_repository(head.git_directory, GIT_REPOSITORY_OPEN_NO_SEARCH);
  git_oid start;
  if (!repository || git_oid_fromstr(&start, head.commit.c_str()) != 0) return history;
  history.head = head.commit;

  // Newest first by commit time, ties by id, as `git log` orders them. The
  // walk is this loop rather than the library's, which gives up at the first
  // parent it cannot read: a shallow clone's boundary or a partial copy then
  // ends a line of history, not the whole read. Each commit is read once,
  // when it is queued, and kept until it is taken.
  std::priority_queue<QueuedCommit> queue;
  std::unordered_set<std::string> queued;
  std::unordered_map<std::string, Commit> waiting;
  auto key_of = [](const git_oid& id) { return std::string(reinterpret_cast<const char*>(id.id), GIT_OID_RAWSZ); };
  auto enqueue = [&](const git_oid& id) {
    std::string key = key_of(id);
    if (!queued.insert(key).second) return;
    git_commit* raw = nullptr;
    if (git_commit_lookup(&raw, repository.get(), &id) != 0) return;
    queue.push(QueuedCommit{.time = git_commit_time(raw), .id = id});
    waiting.emplace(std::move(key), Commit(raw));
  };
  enqueue(start);

  TreeReader trees(repository.get());
  ChangedFiles changed{.trees = &trees, .most = limits.most_files, .paths = {}};
  std::string base;
  std::unordered_map<std::string, std::uint32_t> path_ids;
  std::vector<std::uint32_t> files;
  for (std::uint32_t age = 0; age < limits.commits && !queue.empty(); ++age) {
    const git_oid id = queue.top().id;
    queue.pop();
    const auto taken = waiting.find(key_of(id));
    const Commit commit = std::move(taken->second);
    waiting.erase(taken);
    const unsigned parents = git_commit_parentcount(commit.get());
    for (unsigned p = 0; p < parents; ++p) enqueue(*git_commit_parent_id(commit.get(), p));
    if (parents != 1) continue;
    // The parent is waiting unless the walk took it already (a parent dated
    // after its child) or it cannot be read.
    Commit looked_up;
    const git_commit* parent = nullptr;
    if (const auto queued_parent = waiting.find(key_of(*git_commit_parent_id(commit.get(), 0)));
        queued_parent != waiting.end()) {
      parent = queued_parent->second.get();
    } else {
      git_commit* raw_parent = nullptr;
      if (git_commit_parent(&raw_parent, commit.get(), 0) != 0) continue;
      looked_up.reset(raw_parent);
      parent = raw_parent;
    }
    const git_tree* before = trees.read(*git_commit_tree_id(parent));
    const git_tree* after = before != nullptr ? trees.read(*git_commit_tree_id(commit.get())) : nullptr;
    if (before == nullptr || after == nullptr) continue;

    changed.paths.clear();
    changed.too_many = changed.unreadable = false;
    base.clear();
    compare_trees(changed, before, after, base);
    trees.next_commit();
    if (changed.unreadable || changed.too_many) continue;

    files.clear();
    for (const std::string& changed_path : changed.paths) {
      std::string_view path = changed_path;
      if (!path.starts_with(head.prefix)) continue;
      path.remove_prefix(head.prefix.size());
      auto [at, added] = path_ids.try_emplace(std::string(path), static_cast<std::uint32_t>(history.paths.size()));
      if (added) history.paths.emplace_back(path);
      files.push_back(at->second);
    }
    if (files.size() < 2) continue;
    std::sort(files.begin(), files.end());
    history.commits.push_back(ChangeHistory::Commit{
        .age = age, .touched = static_cast<std::uint32_t>(changed.paths.size()), .files = files});
  }
  return history;
}

}  // namespace brevlo
