#include "indexer/index_files.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "cache/extraction_cache.h"
#include "common/thread_count.h"
#include "discovery/collect_files.h"
#include "discovery/root.h"
#include "indexer/file_indexing.h"
#include "indexer/worker_pool.h"
#include "languages/language.h"
#include "languages/symbol_extractor.h"

namespace brevlo {

namespace {

// A recognised file of the walk, by its place in the walk.
struct Recognised {
  std::size_t walk_index;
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
               std::vector<char>& read, IndexProgress* progress, const CancellationFlag* cancellation, Indexed& indexed)
      : files_(files),
        order_(order),
        workers_(workers),
        gathering_(gathering),
        cache_(cache),
        results_(results),
        read_(read),
        progress_(progress),
        cancellation_(cancellation),
        indexed_(indexed) {}

  // A cancelled run takes no further file: the workers stop at once rather
  // than pass over every item left, one hand-out at a time.
  bool stopped() const override { return cancelled(cancellation_); }

  void run(unsigned worker, std::size_t item) override {
    if (cancelled(cancellation_)) return;
    std::unique_ptr<IndexingWorker>& state = workers_[worker];
    if (!state) {
      state = std::make_unique<IndexingWorker>();
      state->extractor.stop_when(cancellation_);
    }
    const Recognised& file = order_[item];
    results_[file.walk_index] = index_file(files_[file.walk_index].path, file.language, *state, gathering_, cache_);
    // A parse cut short by the flag gives part of the file: the flag stays
    // raised, so it is seen here and the result goes unused.
    if (!cancelled(cancellation_)) read_[file.walk_index] = 1;
  }

  void finished(std::size_t item) override {
    const std::size_t slot = order_[item].walk_index;
    if (read_[slot]) indexed_.add(results_[slot], progress_);
  }

 private:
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
};

// The IndexedFile of every file of `order` into its walk index's slot of
// `results`, on `workers` threads. Largest files first: a multi-megabyte file
// taken last would keep one core parsing while the others have nothing left.
PoolCounters index_in_pool(const std::vector<WalkedFile>& files, std::vector<Recognised> order, unsigned workers,
                           const Gathering& gathering, ExtractionCache* cache, const IndexOptions& options,
                           std::vector<IndexedFile>& results, std::vector<char>& read, Indexed& indexed) {
  std::stable_sort(order.begin(), order.end(),
                   [](const Recognised& a, const Recognised& b) { return a.size > b.size; });
  IndexingWork work(files, order, workers, gathering, cache, results, read, options.progress, options.cancellation,
                    indexed);
  return run_worker_pool(workers, order.size(), work);
}

// Fills `results` with the cached extraction of every recognised file whose
// status from the walk still holds, and returns the others, to be read. All
// lookups come before any store, so that making room for a new entry never
// evicts one this run is about to find. A warm run spends most of its time
// here, so a raised `cancellation` stops it too.
std::vector<Recognised> look_up(ExtractionCache& cache, const Gathering& gathering, const std::vector<WalkedFile>& files,
                                const std::vector<Recognised>& recognised, std::vector<IndexedFile>& results,
                                Indexed& indexed, IndexProgress* progress, const CancellationFlag* cancellation) {
  std::vector<Recognised> to_read;
  for (const Recognised& file : recognised) {
    if (cancelled(cancellation)) break;
    const WalkedFile& walked = files[file.walk_index];
    // A file the walk could not take the status of is read, never looked up.
    std::optional<IndexedFile> cached;
    if (walked.status) cached = cache.find(walked.path, *walked.status, gathering);
    if (cached) {
      results[file.walk_index] = std::move(*cached);
      indexed.add(results[file.walk_index], progress);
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
    recognised.push_back(Recognised{i, *language, files[i].status ? files[i].status->size : 0});
  }
  if (options.progress != nullptr) options.progress->collected(recognised.size());

  std::vector<IndexedFile> results(files.size());
  Indexed indexed;
  ExtractionCache* cache = options.cache;
  std::vector<Recognised> to_read;
  if (cache != nullptr) {
    cache->begin_run();
    to_read = look_up(*cache, gathering, files, recognised, results, indexed, options.progress, options.cancellation);
  } else {
    to_read = recognised;
  }

  IndexedTree tree;
  // Which files of to_read were read whole, by walk index.
  std::vector<char> read(files.size(), 0);
  unsigned workers = worker_count(options);
  if (workers > to_read.size()) workers = static_cast<unsigned>(to_read.size());
  if (workers <= 1) {
    // One thread: the calling one, file by file in walk order, no pool.
    IndexingWorker worker;
    worker.extractor.stop_when(options.cancellation);
    for (const Recognised& file : to_read) {
      if (cancelled(options.cancellation)) break;
      results[file.walk_index] = index_file(files[file.walk_index].path, file.language, worker, gathering, cache);
      if (cancelled(options.cancellation)) break;
      read[file.walk_index] = 1;
      indexed.add(results[file.walk_index], options.progress);
    }
  } else {
    tree.pool = index_in_pool(files, to_read, workers, gathering, cache, options, results, read, indexed);
  }
  tree.cancelled = cancelled(options.cancellation);

  if (cache != nullptr) {
    // What was read whole is exact however the run ends; a cancelled run
    // saw only part of the tree, so it cannot tell which entries are gone.
    for (const Recognised& file : to_read) {
      if (read[file.walk_index]) cache->store(files[file.walk_index].path, results[file.walk_index], gathering);
    }
    if (!tree.cancelled) cache->end_run(resolved_root, languages);
  }
  if (tree.cancelled) return tree;

  for (const Recognised& file : recognised) {
    IndexedFile& result = results[file.walk_index];
    if (result.symbols.empty()) {
      if (!result.uses.names.empty()) {
        tree.other_uses.push_back(std::move(result.uses));
        tree.other_paths.push_back(relative_entry_path(resolved_root, files[file.walk_index].path));
      }
      continue;
    }
    tree.files.push_back(FileEntry{relative_entry_path(resolved_root, files[file.walk_index].path),
                                   std::move(result.symbols)});
    if (gathering.uses) tree.uses.push_back(std::move(result.uses));
  }
  return tree;
}

Result<Discovery> discover(std::string_view root, const Gathering& gathering, const IndexOptions& options,
                           const LanguageSelection& languages) {
  Result<std::string> resolved = resolve_root(root);
  if (!resolved) return resolved.error();
  Discovery discovery;
  discovery.resolved_root = std::move(*resolved);
  // A recognised file's status is for the cache's lookup and, on several
  // threads, for its size (largest files first); a run with neither skips
  // the status call per file.
  const bool statuses_wanted = options.cache != nullptr || worker_count(options) > 1;
  std::vector<WalkedFile> files =
      collect_files(discovery.resolved_root, statuses_wanted ? recognised_files(languages) : StatusWanted{},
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
