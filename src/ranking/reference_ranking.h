#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "context_map/context_map.h"
#include "languages/name_uses.h"
#include "ranking/focus.h"
#include "ranking/symbol_order.h"

namespace brevlo {

// No signature in a map ranked by references takes more bytes of JSON
// string content than this, "…" included.
inline constexpr std::uint64_t kMaxSignatureBytes = 200;

// `signature` cut at a character boundary and ended with "…" so that its
// JSON string content takes at most `max_bytes`; unchanged if it already does.
std::string shortened_signature(std::string_view signature, std::uint64_t max_bytes);

// How much a use of `name` says about which declaration it means: 1/16 for
// a name of one byte, 1/4 for two, 1 for longer ones, half of that for a
// name starting with '_'.
double name_specificity(std::string_view name);

// How much a file's place in the tree and its text say it was made by a
// program (generated, bundled, minified, build output): 1 for code written by
// hand, less for the rest.
double authorship_weight(std::string_view path, const FileUses& uses);

// The ranking by references. `uses[i]` are the uses of `files[i]`;
// `other_uses` those of files that declared nothing, which count as users
// only, at `other_paths`. `focus` holds paths relative to the root.
//
// Files are ranked by a PageRank over the graph of files that use names
// declared in other files, each use weighted by the name's specificity, with
// generated, minified and build-output files demoted. A declaration scores
// by the square roots of the ranks of the other files that use its name,
// shared among the files declaring that name (the first of them to be taken
// keeps more than an even share), times the name's specificity; a name a file
// declares again comes after the file's other names. The order first takes
// the best declaration of each top-level directory that holds code written by
// hand, directories by rank; then the best declaration left, each one
// discounted by how many have already been taken from its file, from its
// top-level directory (against the directory's part of the rank) and under
// its name, so that one file or one directory cannot take the budget while
// others hold declarations used as much, and a name declared in many copies
// is not repeated. Declarations of generated,
// minified or vendored files come after all others. Ties go by path, name and
// line. Long signatures are shortened in `files`.
//
// A focus (focus paths and mentions) adds a second PageRank that restarts at
// the focus files (a path that holds no mapped file stands for the nearest
// directory above it that does), at the files using what they declare, and
// at mentioned files (by name, without case, '_' or '-') and declarers of
// mentioned names. The order then starts with up to eight of the focus
// files' declarations, signatures shortened to 80 bytes; then up to sixteen
// mentioned declarations; then one declaration of each hand-written file
// near the focus, by the focused rank: files that use a name a focus file
// declares, or declare a name one uses (names of three characters or more
// declared in at most four files), and mentioned files. The rest follows as
// without a focus. Mentioned names and names the focus files use score
// sixteen times their uses.
SymbolOrder rank_by_references(std::vector<FileEntry>& files, const std::vector<FileUses>& uses,
                               const std::vector<FileUses>& other_uses, const std::vector<std::string>& other_paths,
                               const Focus& focus);

}  // namespace brevlo
