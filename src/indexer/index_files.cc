#include "indexer/index_files.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "discovery/collect_files.h"
#include "discovery/root.h"
#include "indexer/file_indexing.h"
#include "indexer/language.h"
#include "indexer/symbol_extractor.h"
#include "indexer/thread_count.h"
#include "indexer/worker_pool.h"

namespace brevlo {

namespace {

// A recognised file of the walk, by its place in the walk.
struct Recognised {
  std::size_t walk_index;
  Language language;
  std::uint64_t size;  // at the walk; 0 when it had vanished
};

// The indexing of every recognised file, each worker with an extractor of its
// own (parsers and cursors hold per-parse state). Results land in the slot of
// their file, so the order in which workers finish never shows.
class IndexingWork final : public PoolWork {
 public:
  IndexingWork(const std::vector<WalkedFile>& files, const std::vector<Recognised>& order, unsigned workers,
               bool with_uses, std::vector<IndexedFile>& results, IndexProgress* progress)
      : files_(files),
        order_(order),
        extractors_(workers),
        with_uses_(with_uses),
        results_(results),
        progress_(progress) {}

  void run(unsigned worker, std::size_t item) override {
    std::unique_ptr<SymbolExtractor>& extractor = extractors_[worker];
    if (!extractor) extractor = std::make_unique<SymbolExtractor>();
    const Recognised& file = order_[item];
    results_[file.walk_index] = index_file(files_[file.walk_index].path, file.language, *extractor, with_uses_);
  }

  void finished(std::size_t item) override {
    bytes_ += results_[order_[item].walk_index].text_bytes;
    if (progress_ != nullptr) progress_->indexed(++done_, bytes_);
  }

 private:
  const std::vector<WalkedFile>& files_;
  const std::vector<Recognised>& order_;
  std::vector<std::unique_ptr<SymbolExtractor>> extractors_;
  bool with_uses_;
  std::vector<IndexedFile>& results_;
  IndexProgress* progress_;
  std::uint64_t done_ = 0;
  std::uint64_t bytes_ = 0;
};

// Every recognised file's IndexedFile, by walk index, on `workers` threads.
// Largest files first: a multi-megabyte file taken last would keep one core
// parsing while the others have nothing left.
std::vector<IndexedFile> index_in_pool(const std::vector<WalkedFile>& files, std::vector<Recognised> order,
                                       unsigned workers, const IndexOptions& options) {
  std::stable_sort(order.begin(), order.end(),
                   [](const Recognised& a, const Recognised& b) { return a.size > b.size; });
  std::vector<IndexedFile> results(files.size());
  IndexingWork work(files, order, workers, options.ranking == Ranking::References, results, options.progress);
  PoolCounters counters = run_worker_pool(workers, order.size(), work);
  if (options.pool_counters != nullptr) *options.pool_counters = std::move(counters);
  return results;
}

}  // namespace

bool is_recognised_file(std::string_view name) { return language_for_path(name).has_value(); }

IndexedTree index_files(const std::string& resolved_root, const std::vector<WalkedFile>& files,
                        const IndexOptions& options) {
  std::vector<Recognised> recognised;
  for (std::size_t i = 0; i < files.size(); ++i) {
    std::optional<Language> language = language_for_path(files[i].path);
    if (!language) continue;
    recognised.push_back(Recognised{i, *language, files[i].status ? files[i].status->size : 0});
  }
  if (options.progress != nullptr) options.progress->collected(recognised.size());

  unsigned workers = options.threads != 0 ? options.threads : available_cpus();
  if (workers > recognised.size()) workers = static_cast<unsigned>(recognised.size());

  const bool with_uses = options.ranking == Ranking::References;
  IndexedTree tree;
  auto keep = [&](const WalkedFile& file, IndexedFile& indexed) {
    if (indexed.symbols.empty()) {
      if (!indexed.uses.names.empty()) tree.other_uses.push_back(std::move(indexed.uses));
      return;
    }
    tree.files.push_back(FileEntry{relative_entry_path(resolved_root, file.path), std::move(indexed.symbols)});
    if (with_uses) tree.uses.push_back(std::move(indexed.uses));
  };
  if (workers <= 1) {
    // One thread: the calling one, file by file in walk order, no pool.
    SymbolExtractor extractor;
    std::uint64_t done = 0;
    std::uint64_t bytes = 0;
    for (const Recognised& file : recognised) {
      IndexedFile indexed = index_file(files[file.walk_index].path, file.language, extractor, with_uses);
      bytes += indexed.text_bytes;
      if (options.progress != nullptr) options.progress->indexed(++done, bytes);
      keep(files[file.walk_index], indexed);
    }
    return tree;
  }

  std::vector<IndexedFile> results = index_in_pool(files, std::move(recognised), workers, options);
  for (std::size_t i = 0; i < files.size(); ++i) keep(files[i], results[i]);
  return tree;
}

Result<Discovery> discover(std::string_view root, const IndexOptions& options) {
  Result<std::string> resolved = resolve_root(root);
  if (!resolved) return resolved.error();
  Discovery discovery;
  discovery.resolved_root = std::move(*resolved);
  std::vector<WalkedFile> files = collect_files(discovery.resolved_root, is_recognised_file);
  discovery.scanned_files = files.size();
  discovery.indexed = index_files(discovery.resolved_root, files, options);
  return discovery;
}

}  // namespace brevlo
