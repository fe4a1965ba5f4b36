#pragma once

#include <optional>
#include <string>

#include "cache/content_hash.h"
#include "cache/indexed_file.h"
#include "discovery/file_status.h"
#include "languages/extraction.h"
#include "languages/language.h"

namespace brevlo {

// Extraction results kept from earlier runs, as the indexing run sees them.
// A run calls begin_run, looks up every recognised file whose status the walk
// took, reads and extracts the others, stores what it read and ends with
// end_run. A result found must equal what reading the file now would give:
// answers never depend on what a cache holds. Calls come from the run's
// coordinating thread, one at a time, except find_content.
class ExtractionCache {
 public:
  virtual ~ExtractionCache() = default;

  // Starts the run of one request.
  virtual void begin_run() = 0;

  // The result for the file at `path` (absolute) as reading it for
  // `gathering` would give it, if the cache can vouch that the file is
  // unchanged since: `walked` is its status from this run's walk.
  virtual std::optional<IndexedFile> find(const std::string& path, const FileStatus& walked,
                                          const Gathering& gathering) = 0;

  // The same, for a run that hands on of each file no more than `handed`:
  // the result may leave out the rest where copying it costs, as from memory.
  virtual std::optional<IndexedFile> find_handed(const std::string& path, const FileStatus& walked,
                                                 const Gathering& gathering, const HandedOn& handed) {
    (void)handed;
    return find(path, walked, gathering);
  }

  // The result for a text read from `path` whose content hash is `content`,
  // as extracting it for `gathering` would give it, without its read stamp:
  // asked by the worker that read the text, before it parses it. Called from
  // the workers at once, between the run's lookups and its stores.
  virtual std::optional<IndexedFile> find_content(const std::string& path, const ContentHash& content,
                                                  const Gathering& gathering) {
    (void)path, (void)content, (void)gathering;
    return std::nullopt;
  }

  // Told that a tier in front of this one found `path` unchanged, so that the
  // run's end does not take the file for one its walk no longer yields.
  virtual void found_in_front(const std::string& path) { (void)path; }

  // Offers the result of reading `path` for `gathering`; the cache keeps it
  // only if it can tell later whether the file has changed.
  virtual void store(const std::string& path, const IndexedFile& indexed, const Gathering& gathering) = 0;

  // Ends the run over `resolved_root`, which read the files of `read`:
  // entries below it of those languages that this run neither found nor
  // stored belong to files its walk no longer yields. Entries of the other
  // languages stay for a run that reads them: the result of a file does not
  // depend on which other languages a run reads.
  virtual void end_run(const std::string& resolved_root, const LanguageSelection& read) = 0;
};

}  // namespace brevlo
