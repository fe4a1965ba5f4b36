#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "context_map/context_map.h"
#include "discovery/walker.h"
#include "indexer/index_options.h"
#include "indexer/worker_pool.h"
#include "languages/extraction.h"
#include "languages/language.h"
#include "languages/name_uses.h"
#include "languages/symbol_extent.h"

namespace brevlo {

struct IndexedTree {
  // A FileEntry for every recognised file with at least one symbol, in the
  // order of the walk.
  std::vector<FileEntry> files;
  // extents[i][j] of files[i].symbols[j], as extraction gave them; empty
  // when the options hand on no extents.
  std::vector<std::vector<SymbolExtent>> extents;
  // Only when the gathering asked for uses, else empty: uses[i] are the uses
  // of files[i]; other_uses those of the readable files that declared nothing.
  std::vector<FileUses> uses;
  std::vector<FileUses> other_uses;
  std::vector<std::string> other_paths;  // of other_uses, relative to the root
  // How the pool spent its time; empty when the calling thread indexed alone.
  PoolCounters pool;
  // The run's cancellation was raised before every file was indexed: the
  // tree is partial, to be thrown away.
  bool cancelled = false;
};

// Recognises, looks up, extracts (on the pool) and stores every file of the
// walk that has a language among `languages`, gathering what `gathering`
// asks for. Once the options' cancellation is raised no further file is read,
// and the cache is offered only the files read whole.
IndexedTree index_files(const std::string& resolved_root, const std::vector<WalkedFile>& files,
                        const Gathering& gathering = {}, const IndexOptions& options = {},
                        const LanguageSelection& languages = LanguageSelection::first_languages());

// Whether a file of this name is indexed by a run of the first languages
// (TypeScript, JavaScript, Python, Rust): the walk takes a status of those.
bool is_recognised_file(std::string_view name);

// The same for a run of `languages`.
StatusWanted recognised_files(const LanguageSelection& languages);

struct Discovery {
  std::string resolved_root;
  IndexedTree indexed;
  std::uint64_t scanned_files = 0;
};

// resolve_root, collect_files and index_files in one call; fails with
// "cancelled" when the options' cancellation is raised before it is done.
Result<Discovery> discover(std::string_view root, const Gathering& gathering = {}, const IndexOptions& options = {},
                           const LanguageSelection& languages = LanguageSelection::first_languages());

}  // namespace brevlo
