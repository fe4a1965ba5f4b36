#include "indexer/index_files.h"

#include <fcntl.h>

#include <optional>
#include <utility>

#include "common/file_reading.h"
#include "common/utf8.h"
#include "discovery/collect_files.h"
#include "discovery/root.h"
#include "indexer/language.h"
#include "indexer/symbol_extractor.h"

namespace brevlo {

std::vector<FileEntry> index_files(const std::string& resolved_root, const std::vector<std::string>& paths) {
  std::vector<FileEntry> entries;
  SymbolExtractor extractor;
  for (const std::string& path : paths) {
    std::optional<Language> language = language_for_path(path);
    if (!language) continue;
    Result<std::string> text = read_regular_file(AT_FDCWD, path.c_str());
    std::string_view source;
    if (text && is_valid_utf8(*text)) source = *text;
    std::vector<SymbolEntry> symbols = extractor.extract(source, *language);
    if (symbols.empty()) continue;
    entries.push_back(FileEntry{relative_entry_path(resolved_root, path), std::move(symbols)});
  }
  return entries;
}

Result<Discovery> discover(std::string_view root) {
  Result<std::string> resolved = resolve_root(root);
  if (!resolved) return resolved.error();
  Discovery discovery;
  discovery.resolved_root = std::move(*resolved);
  std::vector<std::string> paths = collect_files(discovery.resolved_root);
  discovery.scanned_files = paths.size();
  discovery.files = index_files(discovery.resolved_root, paths);
  return discovery;
}

}  // namespace brevlo
