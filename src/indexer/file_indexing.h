#pragma once

#include <string>

#include "cache/extraction_cache.h"
#include "cache/indexed_file.h"
#include "languages/extraction.h"
#include "languages/language.h"
#include "languages/symbol_extractor.h"

namespace brevlo {

// Reads the file at `path` whole, checks that it is UTF-8 and extracts its
// symbols with `extractor`. A file that cannot be opened or read, is not a
// regular file or is not valid UTF-8 gives no symbols. The work one worker
// does per file, with the extractor that worker owns. It also gathers what
// `gathering` asks for. With a `cache`, the text's content hash is taken and
// looked up there before it is parsed; the result carries it either way.
IndexedFile index_file(const std::string& path, Language language, SymbolExtractor& extractor,
                       const Gathering& gathering = {}, ExtractionCache* cache = nullptr);

}  // namespace brevlo
