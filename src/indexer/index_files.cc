#include "indexer/index_files.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

#include "cache/extraction_cache.h"
#include "common/thread_count.h"
#include "discovery/collect_files.h"
#include "discovery/root.h"
#include "discovery/tree_watch.h"
#include "indexer/file_indexing.h"
#include "indexer/worker_pool.h"
#include "languages/language.h"
#include "languages/symbol_extractor.h"

namespace brevlo {

namespace {

// A recognised file of the walk, by its place in the walk. Results are kept
// by its place among the recognised files, `slot`: a tree holds many more
// files than it has code, and a warm run's time is short enough that
// clearing a result per file walked showed in it.
struct Recognised {
  std::size_t walk_index;
  std::size_t slot;
  Language language;
  std::uint64_t size;  // at the walk; 0 when it had vanished
};

// Files and bytes indexed so far, for progress reports.
struct Indexed {
  std::uint64_t files = 0;
  std::uint64_t bytes = 0;

  void add(const IndexedFile& file, IndexProgress* progress) {
    bytes += file.text_bytes;
    ++files;
    if (progress != nullptr) progress->indexed(files, bytes);
  }
};

// The indexing of every recognised file, each worker with an IndexingWorker of
// its own. Results land in the slot of their file, so the order in which
// workers finish never shows. Once `cancellation` is raised the parses under
// way give up and the items left are passed over; `read` marks the files read
// whole before.
class IndexingWork final : public PoolWork {
 public:
  IndexingWork(const std::vector<WalkedFile>& files, const std::vector<Recognised>& order, unsigned workers,
               const Gathering& gathering, ExtractionCache* cache, std::vector<IndexedFile>& results,
               std::vector<char>& read, IndexProgress* progress, const CancellationFlag* cancellation, Indexed& indexed,
               std::uint64_t largest_file_bytes)
      : largest_file_bytes_(largest_file_bytes),
        files_(files),
        order_(order),
        workers_(workers),
        gathering_(gathering),
        cache_(cache),
        results_(results),
        read_(read),
        progress_(progress),
        cancellation_(cancellation),
        indexed_(indexed),
        parses_(cancellation) {}

  // A cancelled run takes no further file: the workers stop at once rather
  // than pass over every item left, one hand-out at a time.
  bool stopped() const override { return cancelled(cancellation_); }

  void run(unsigned worker, std::size_t item) override {
    if (cancelled(cancellation_)) return;
    std::unique_ptr<IndexingWorker>& state = workers_[worker];
    if (!state) {
      state = std::make_unique<IndexingWorker>();
      state->extractor.stop_when(cancellation_);
      state->largest_file_bytes = largest_file_bytes_;
      state->parses = &parses_;
    }
    const Recognised& file = order_[item];
    results_[file.slot] = index_file(files_[file.walk_index].path, file.language, *state, gathering_, cache_);
    // A parse cut short by the flag gives part of the file: the flag stays
    // raised, so it is seen here and the result goes unused.
    if (!cancelled(cancellation_)) read_[file.slot] = 1;
  }

  void finished(std::size_t item) override {
    const std::size_t slot = order_[item].slot;
    if (read_[slot]) indexed_.add(results_[slot], progress_);
  }

 private:
  const std::uint64_t largest_file_bytes_;
  const std::vector<WalkedFile>& files_;
  const std::vector<Recognised>& order_;
  std::vector<std::unique_ptr<IndexingWorker>> workers_;
  Gathering gathering_;
  ExtractionCache* cache_;
  std::vector<IndexedFile>& results_;
  std::vector<char>& read_;
  IndexProgress* progress_;
  const CancellationFlag* cancellation_;
  Indexed& indexed_;
  ParseBudget parses_;
};

// The IndexedFile of every file of `order` into its slot of `results`, on
// `workers` threads. Largest files first: a multi-megabyte file taken last
// would keep one core parsing while the others have nothing left.
PoolCounters index_in_pool(const std::vector<WalkedFile>& files, std::vector<Recognised> order, unsigned workers,
                           const Gathering& gathering, ExtractionCache* cache, const IndexOptions& options,
                           std::vector<IndexedFile>& results, std::vector<char>& read, Indexed& indexed) {
  std::stable_sort(order.begin(), order.end(),
                   [](const Recognised& a, const Recognised& b) { return a.size > b.size; });
  IndexingWork work(files, order, workers, gathering, cache, results, read, options.progress, options.cancellation,
                    indexed, options.largest_file_bytes);
  return run_worker_pool(workers, order.size(), work);
}

// Fills `results` with the cached extraction of every recognised file whose
// status from the walk still holds, and returns the others, to be read. All
// lookups come before any store, so that making room for a new entry never
// evicts one this run is about to find. A warm run spends most of its time
// here, so a raised `cancellation` stops it too.
std::vector<Recognised> look_up(ExtractionCache& cache, const Gathering& gathering, const std::vector<WalkedFile>& files,
                                const std::vector<Recognised>& recognised, std::vector<IndexedFile>& results,
                                Indexed& indexed, const IndexOptions& options) {
  std::vector<Recognised> to_read;
  for (const Recognised& file : recognised) {
    if (cancelled(options.cancellation)) break;
    const WalkedFile& walked = files[file.walk_index];
    // A file the walk could not take the status of is read, never looked up;
    // so is one larger than this run takes, which the read passes over
    // whatever an earlier run with another limit kept of it.
    std::optional<IndexedFile> cached;
    if (walked.status && walked.status->size <= options.largest_file_bytes) {
      cached = cache.find_handed(walked.path, *walked.status, gathering, options.handed);
    }
    if (cached) {
      results[file.slot] = std::move(*cached);
      indexed.add(results[file.slot], options.progress);
    } else {
      to_read.push_back(file);
    }
  }
  return to_read;
}

// The threads a run may index on, before it knows how many files it has.
unsigned worker_count(const IndexOptions& options) {
  return options.threads != 0 ? options.threads : available_cpus();
}

// The tree of a finished run: every recognised file's result, in walk order
// (`recognised` is).
void assemble_tree(const std::string& resolved_root, const std::vector<WalkedFile>& files,
                   const std::vector<Recognised>& recognised, const Gathering& gathering, bool extents,
                   std::vector<IndexedFile>& results, IndexedTree& tree) {
  for (const Recognised& file : recognised) {
    IndexedFile& result = results[file.slot];
    if (result.symbols.empty()) {
      if (!result.uses.names.empty()) {
        tree.other_uses.push_back(std::move(result.uses));
        tree.other_paths.push_back(relative_entry_path(resolved_root, files[file.walk_index].path));
      }
      continue;
    }
    tree.files.push_back(FileEntry{relative_entry_path(resolved_root, files[file.walk_index].path),
                                   std::move(result.symbols)});
    if (extents) tree.extents.push_back(std::move(result.extents));
    if (gathering.uses) tree.uses.push_back(std::move(result.uses));
  }
}

// A run without a cache on several threads starts indexing the files the
// walk has found while the walk goes on: every worker but the walking thread
// take them in the order found; once the walk is over the files left are
// taken largest first and the walking thread joins in. Which worker indexes
// a file, and when, never shows: each result is kept by its file's path and
// put in walk order at the end.
class IndexingDuringWalk final : public WalkProgress {
 public:
  IndexingDuringWalk(const LanguageSelection& languages, const Gathering& gathering, const IndexOptions& options)
      : languages_(languages), gathering_(gathering), options_(options), parses_(options.cancellation) {}

  // The walking thread, after each directory.
  void found(std::span<const WalkedFile> files) override {
    {
      std::lock_guard lock(mutex_);
      for (; seen_ < files.size(); ++seen_) add(files[seen_]);
    }
    more_.notify_all();
  }
  void walked(std::uint64_t files) override {
    if (options_.progress != nullptr) options_.progress->walked(files);
  }

  // The walking thread, once the walk is over (or has stopped): `files` is
  // what it returned. Files it never reported (a root that is itself a file)
  // are added; progress learns how many files there are and how many are
  // done. Called again it does nothing.
  void walk_ended(const std::vector<WalkedFile>* files) {
    {
      std::lock_guard lock(mutex_);
      if (walk_over_) return;
      walk_over_ = true;
      if (files != nullptr && seen_ != files->size()) {
        for (const WalkedFile& file : *files) {
          if (!by_path_.contains(file.path)) add(file);
        }
      }
      std::stable_sort(queue_.begin() + static_cast<std::ptrdiff_t>(next_), queue_.end(),
                       [](const Item* a, const Item* b) { return a->size > b->size; });
      if (options_.progress != nullptr && files != nullptr && !cancelled(options_.cancellation)) {
        // Each file done so far is reported now, one at a time, as a run
        // that waited for the walk would have.
        options_.progress->collected(items_.size());
        for (std::size_t i = 0; i < bytes_done_.size(); ++i) options_.progress->indexed(i + 1, bytes_done_[i]);
      }
      bytes_done_.clear();
    }
    more_.notify_all();
  }

  // A worker's loop: takes files until none is left and the walk is over.
  void work() {
    IndexingWorker worker;
    worker.extractor.stop_when(options_.cancellation);
    worker.largest_file_bytes = options_.largest_file_bytes;
    worker.parses = &parses_;
    std::unique_lock lock(mutex_);
    while (true) {
      more_.wait(lock, [this] { return next_ < queue_.size() || walk_over_ || cancelled(options_.cancellation); });
      if (cancelled(options_.cancellation) || next_ == queue_.size()) return;
      Item& item = *queue_[next_++];
      lock.unlock();
      IndexedFile result = index_file(item.path, item.language, worker, gathering_, nullptr);
      lock.lock();
      if (cancelled(options_.cancellation)) return;
      item.result = std::move(result);
      indexed_.files += 1;
      indexed_.bytes += item.result.text_bytes;
      if (!walk_over_) {
        bytes_done_.push_back(indexed_.bytes);
      } else if (options_.progress != nullptr) {
        options_.progress->indexed(indexed_.files, indexed_.bytes);
      }
    }
  }

  // After every worker is done: the recognised files of `files` and the
  // results, both by place in `files`.
  void results_for(const std::vector<WalkedFile>& files, std::vector<Recognised>& recognised,
                   std::vector<IndexedFile>& results) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      const auto at = by_path_.find(files[i].path);
      if (at == by_path_.end()) continue;
      recognised.push_back(Recognised{i, recognised.size(), at->second->language, 0});
      results.push_back(std::move(at->second->result));
    }
  }

 private:
  struct Item {
    std::string path;
    Language language;
    std::uint64_t size;
    IndexedFile result;
  };

  // Under the lock.
  void add(const WalkedFile& file) {
    const std::optional<Language> language = languages_.language_for_path(file.path);
    if (!language) return;
    Item& item = items_.emplace_back(Item{file.path, *language, file.status ? file.status->size : 0, {}});
    by_path_.emplace(item.path, &item);
    queue_.push_back(&item);
  }

  const LanguageSelection& languages_;
  const Gathering gathering_;
  const IndexOptions& options_;
  std::mutex mutex_;
  std::condition_variable more_;
  std::deque<Item> items_;  // never moved once added: workers hold them
  std::unordered_map<std::string_view, Item*> by_path_;
  std::vector<Item*> queue_;
  std::size_t next_ = 0;  // in queue_
  std::size_t seen_ = 0;  // of the walk's files
  bool walk_over_ = false;
  Indexed indexed_;
  std::vector<std::uint64_t> bytes_done_;  // after each file indexed during the walk
  ParseBudget parses_;
};

Result<Discovery> discover_while_indexing(std::string resolved_root, const Gathering& gathering,
                                          const IndexOptions& options, const LanguageSelection& languages,
                                          unsigned workers) {
  IndexingDuringWalk run(languages, gathering, options);
  std::vector<WalkedFile> files;
  {
    std::vector<std::jthread> threads;
    threads.reserve(workers - 1);
    for (unsigned worker = 1; worker < workers; ++worker) {
      try {
        threads.emplace_back([&run] { run.work(); });
      } catch (const std::system_error&) {
        break;
      }
    }
    // However the walk ends, the workers are told before they are joined.
    struct EndsWalk {
      IndexingDuringWalk& run;
      ~EndsWalk() { run.walk_ended(nullptr); }
    } ends_walk{run};
    files = collect_files(resolved_root, options.user, recognised_files(languages),
                          WalkWatch{&run, options.cancellation});
    run.walk_ended(&files);
    run.work();
  }
  if (cancelled(options.cancellation)) return Error("cancelled");

  Discovery discovery;
  discovery.resolved_root = std::move(resolved_root);
  discovery.scanned_files = files.size();
  std::vector<Recognised> recognised;
  std::vector<IndexedFile> results;
  run.results_for(files, recognised, results);
  assemble_tree(discovery.resolved_root, files, recognised, gathering, options.handed.extents, results,
                discovery.indexed);
  return discovery;
}

}  // namespace

bool is_recognised_file(std::string_view name) {
  return LanguageSelection::first_languages().language_for_path(name).has_value();
}

StatusWanted recognised_files(const LanguageSelection& languages) {
  return [languages](std::string_view name) { return languages.language_for_path(name).has_value(); };
}

IndexedTree index_files(const std::string& resolved_root, const std::vector<WalkedFile>& files,
                        const Gathering& gathering, const IndexOptions& options, const LanguageSelection& languages) {
  std::vector<Recognised> recognised;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::optional<Language> language = languages.language_for_path(files[i].path);
    if (!language) continue;
    recognised.push_back(Recognised{i, recognised.size(), *language, files[i].status ? files[i].status->size : 0});
  }
  if (options.progress != nullptr) options.progress->collected(recognised.size());

  std::vector<IndexedFile> results(recognised.size());
  Indexed indexed;
  ExtractionCache* cache = options.cache;
  std::vector<Recognised> to_read;
  if (cache != nullptr) {
    cache->begin_run();
    to_read = look_up(*cache, gathering, files, recognised, results, indexed, options);
  } else {
    to_read = recognised;
  }

  IndexedTree tree;
  // Which files of to_read were read whole, by slot.
  std::vector<char> read(recognised.size(), 0);
  // What the process may run on is read from its cgroup's files: not for a
  // run that reads one file or none, as most do on a warm server.
  unsigned workers = to_read.size() > 1 ? worker_count(options) : 1;
  if (workers > to_read.size()) workers = static_cast<unsigned>(to_read.size());
  if (workers <= 1) {
    // One thread: the calling one, file by file in walk order, no pool.
    IndexingWorker worker;
    worker.extractor.stop_when(options.cancellation);
    worker.largest_file_bytes = options.largest_file_bytes;
    for (const Recognised& file : to_read) {
      if (cancelled(options.cancellation)) break;
      results[file.slot] = index_file(files[file.walk_index].path, file.language, worker, gathering, cache);
      if (cancelled(options.cancellation)) break;
      read[file.slot] = 1;
      indexed.add(results[file.slot], options.progress);
    }
  } else {
    tree.pool = index_in_pool(files, to_read, workers, gathering, cache, options, results, read, indexed);
  }
  tree.cancelled = cancelled(options.cancellation);

  if (cache != nullptr) {
    // What was read whole is exact however the run ends; a cancelled run
    // saw only part of the tree, so it cannot tell which entries are gone.
    for (const Recognised& file : to_read) {
      if (read[file.slot]) cache->store(files[file.walk_index].path, results[file.slot], gathering);
    }
    if (!tree.cancelled) cache->end_run(resolved_root, languages);
  }
  if (tree.cancelled) return tree;
  assemble_tree(resolved_root, files, recognised, gathering, options.handed.extents, results, tree);
  return tree;
}

Result<Discovery> discover(std::string_view root, const Gathering& gathering, const IndexOptions& options,
                           const LanguageSelection& languages) {
  Result<std::string> resolved = resolve_root(root);
  if (!resolved) return resolved.error();
  if (options.tree != nullptr && options.tree->root() == *resolved) {
    const std::vector<WalkedFile>* files = options.tree->refresh(WalkWatch{options.progress, options.cancellation});
    if (files == nullptr) return Error("cancelled");
    Discovery discovery;
    discovery.resolved_root = std::move(*resolved);
    discovery.scanned_files = files->size();
    discovery.indexed = index_files(discovery.resolved_root, *files, gathering, options, languages);
    if (discovery.indexed.cancelled) return Error("cancelled");
    return discovery;
  }
  const unsigned workers = worker_count(options);
  if (options.cache == nullptr && workers > 1) {
    return discover_while_indexing(std::move(*resolved), gathering, options, languages, workers);
  }
  Discovery discovery;
  discovery.resolved_root = std::move(*resolved);
  // A recognised file's status is for the cache's lookup and, on several
  // threads, for its size (largest files first); one thread without a cache
  // skips the status call per file.
  std::vector<WalkedFile> files =
      collect_files(discovery.resolved_root, options.user,
                    options.cache != nullptr ? recognised_files(languages) : StatusWanted{},
                    WalkWatch{options.progress, options.cancellation});
  // A walk cut short must not reach the cache, which would take the files it
  // missed for files that are gone.
  if (cancelled(options.cancellation)) return Error("cancelled");
  discovery.scanned_files = files.size();
  discovery.indexed = index_files(discovery.resolved_root, files, gathering, options, languages);
  if (discovery.indexed.cancelled) return Error("cancelled");
  return discovery;
}

}  // namespace brevlo
