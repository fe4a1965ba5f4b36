#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "languages/name_lines.h"

namespace brevlo {

// A name as the references ranking counts it: a 64-bit hash of its bytes.
// Eight bytes per distinct name per file keep the uses of a large tree small
// (next's 84 MB of source give about 1.6 million), and two names that
// collide only ever merge their counts.
using NameId = std::uint64_t;

NameId name_id(std::string_view name);

// What a file tells the references ranking.
struct FileUses {
  std::vector<NameId> names;  // the names its code uses, sorted, each once
  bool generated = false;     // says so near the top ("@generated", "do not edit", ...)
  bool minified = false;      // most of its bytes in very long lines
  // For a file whose parse costs more than kUseParseBound, the lines where
  // its code uses each of `names` (lines_using_name's, for each): the tools
  // never parse such a file when asked. Nothing kept for the others.
  NameLines lines;

  bool operator==(const FileUses&) const = default;
};

// Sets `generated` and `minified` of `uses` from `text`.
void note_machine_made(std::string_view text, FileUses& uses);

// Sorts `names` and drops repeats, keeping its storage.
void keep_distinct(std::vector<NameId>& names);

// The same, for the uses of a text: most of its names come again and again,
// so the repeats are dropped first through a hash table in `table` (storage
// kept by the caller from text to text), and only the distinct names sorted.
void keep_distinct(std::vector<NameId>& names, std::vector<NameId>& table);

}  // namespace brevlo
