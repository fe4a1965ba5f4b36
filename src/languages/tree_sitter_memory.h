#pragma once

#include <cstddef>

namespace brevlo {

// Has the tree-sitter runtime take its large zeroed blocks from memory mapped
// for each of them and filled in with one call, with huge pages where the
// system grants them, rather than one page fault per 4 KiB page.
//
// Compiling a query zeroes a table of 257 entries per parse state of its
// grammar, 0.7 MB for Java's and 5.1 MB for C#'s, and frees it once the query
// is made. The C library maps such a block afresh each time and the runtime
// faults it in page by page: on a virtual machine that took 16-27 ms for C#'s,
// three times the rest of the compilation. A block mapped here holds exactly
// the pages the table touches, so memory use does not change.
//
// Call it once, before the process makes any parser, tree or query: blocks
// the runtime took before are not freed through these functions. Calling it
// again does nothing.
void serve_large_tree_sitter_blocks();

// The zeroed blocks taken this way from `count * size` bytes on: smaller ones
// come from the C library as before. For tests.
inline constexpr std::size_t kLargeTreeSitterBlock = std::size_t{256} << 10;

}  // namespace brevlo
