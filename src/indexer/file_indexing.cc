#include "indexer/file_indexing.h"

#include <fcntl.h>

#include <string_view>

#include "common/file_reading.h"
#include "common/utf8.h"

namespace brevlo {

IndexedFile index_file(const std::string& path, Language language, SymbolExtractor& extractor, bool with_uses) {
  IndexedFile indexed;
  Result<std::string> text = read_regular_file(AT_FDCWD, path.c_str());
  if (!text) return indexed;
  indexed.text_bytes = text->size();
  if (!is_valid_utf8(*text)) return indexed;
  indexed.symbols = extractor.extract(*text, language);
  if (with_uses) indexed.uses = gather_uses(*text);
  return indexed;
}

}  // namespace brevlo
