#include "indexer/index_files.h"

#include <optional>
#include <utility>

#include "discovery/collect_files.h"
#include "discovery/root.h"
#include "indexer/file_indexing.h"
#include "indexer/language.h"
#include "indexer/symbol_extractor.h"

namespace brevlo {

bool is_recognised_file(std::string_view name) { return language_for_path(name).has_value(); }

std::vector<FileEntry> index_files(const std::string& resolved_root, const std::vector<WalkedFile>& files,
                                   const IndexOptions& options) {
  std::uint64_t recognised = 0;
  for (const WalkedFile& file : files) recognised += is_recognised_file(file.path) ? 1 : 0;
  if (options.progress != nullptr) options.progress->collected(recognised);

  std::vector<FileEntry> entries;
  SymbolExtractor extractor;
  std::uint64_t done = 0;
  std::uint64_t bytes = 0;
  for (const WalkedFile& file : files) {
    std::optional<Language> language = language_for_path(file.path);
    if (!language) continue;
    IndexedFile indexed = index_file(file.path, *language, extractor);
    bytes += indexed.text_bytes;
    if (options.progress != nullptr) options.progress->indexed(++done, bytes);
    if (indexed.symbols.empty()) continue;
    entries.push_back(FileEntry{relative_entry_path(resolved_root, file.path), std::move(indexed.symbols)});
  }
  return entries;
}

Result<Discovery> discover(std::string_view root, const IndexOptions& options) {
  Result<std::string> resolved = resolve_root(root);
  if (!resolved) return resolved.error();
  Discovery discovery;
  discovery.resolved_root = std::move(*resolved);
  std::vector<WalkedFile> files = collect_files(discovery.resolved_root, is_recognised_file);
  discovery.scanned_files = files.size();
  discovery.files = index_files(discovery.resolved_root, files, options);
  return discovery;
}

}  // namespace brevlo
