/*
 * Takes one file from path to symbols, leaving early with whatever is filled in so far when a step
 * fails. With a cache, the text is read and hashed first, and a known hash spares the parse.
 */
#include "indexer/file_indexing.h"

#include <fcntl.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "common/file_reading.h"
#include "common/utf8.h"

namespace brevlo {

IndexedFile index_file(const std::string& path, Language language, IndexingWorker& worker,
                       const Gathering& gathering, ExtractionCache* cache) {
  IndexedFile indexed;
  ObservedRead& read = worker.read;
  const std::uint64_t largest = std::min(worker.largest_file_bytes, largest_held_text());
  if (cache == nullptr) {
    if (!read_regular_file_into(AT_FDCWD, path.c_str(), read, largest)) return indexed;
  } else {
    if (!read_regular_file_observed(AT_FDCWD, path.c_str(), read, largest)) return indexed;
    const FileStatus opened = file_status_of(read.at_open);
    // Stamped only if the status was the same at both ends of the read; otherwise the text may mix
    // two states of the file.
    if (opened == file_status_of(read.at_end)) indexed.read = ReadStamp{opened, read.started_ns};
  }
  const std::string& text = read.text;
  indexed.text_bytes = text.size();
  if (cache != nullptr) {
    indexed.content = content_hash(text);
    if (std::optional<IndexedFile> found = cache->find_content(path, *indexed.content, gathering)) {
      // The cached result may come from an earlier read, so it takes this read's stamp.
      found->read = indexed.read;
      found->content = indexed.content;
      return std::move(*found);
    }
  }
  if (!is_valid_utf8(text)) return indexed;
  // Held until the function returns, so the budget stays claimed throughout the extraction below.
  const ParseBudget::Share share = worker.parses != nullptr ? worker.parses->take(text.size()) : ParseBudget::Share();
  ExtractedText extracted = worker.extractor.extract(text, language, gathering);
  indexed.symbols = std::move(extracted.symbols);
  indexed.extents = std::move(extracted.extents);
  indexed.uses = std::move(extracted.uses);
  return indexed;
}

}  // namespace brevlo
