#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context_map/context_map.h"
#include "languages/language.h"
#include "languages/name_uses.h"

namespace brevlo {

// One file as a ranking sees it. The records of the files that declared
// something come first, record f for files[f] of the entry list; then those
// of the readable files that declared nothing, which count as users only.
struct FileRecord {
  std::string_view path;           // relative to the root, "/"-separated
  const FileUses* uses = nullptr;  // null when the gathering asked for none
};

// What a signal beyond declarations and uses says of each file, one value
// per record. A new signal is a producer of one of these, not a change of
// the ranking's signatures.
struct FilePrior {
  enum class Kind : std::uint8_t {
    // Multiplies how much the file counts, as its authorship does: 1 leaves
    // it as it is, below 1 demotes it.
    Weight,
    // Under a focus, how near the file is to it (0: not near). Near files
    // get a place right after the focus and a part of its restart.
    NearFocus,
  };
  Kind kind = Kind::Weight;
  std::vector<double> values{};
};

// Whether the standard library or the builtins of a language provide a name
// (see language_provides). A ranking given none takes every name for the
// project's own.
using ProvidedNames = bool (*)(Language language, std::string_view name);

// What a ranking ranks. A ranking may reorder each file's symbol list and
// shorten signatures in `files`; the records point into storage the caller
// keeps for the whole call.
struct RankingInput {
  std::vector<FileEntry>& files;
  std::vector<FileRecord> records{};
  std::vector<FilePrior> priors{};
  ProvidedNames provided = nullptr;
};

// The records of `files` (with `uses[f]` when there are uses) and of the
// files that declared nothing, at `other_paths` with `other_uses`.
std::vector<FileRecord> file_records(const std::vector<FileEntry>& files, const std::vector<FileUses>& uses,
                                     const std::vector<FileUses>& other_uses,
                                     const std::vector<std::string>& other_paths);

}  // namespace brevlo
