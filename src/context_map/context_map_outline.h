#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "context_map/context_map.h"

namespace brevlo {

// The map as a text outline, which says per declaration what the JSON form
// says in about half the bytes:
//
//   /home/dev/app
//   src/app.py
//     12 class class App(Base)
//     30 method def run(self) -> None
//
// The first line is the root. Then each file's path on a line of its own,
// followed by one line per declaration: two spaces, the line number, the
// kind's text, then the signature, or the name when there is none, each
// separated by one space. Every line ends with a line feed (LF), and no
// other byte of the text is a line break or a control character, so a reader
// splits the text at LF: a line that starts with a space is a declaration,
// any other is a path (the first, the root). Within the root, the paths and
// the signatures and names, these are escaped:
//   '\\' as \\, LF as \n, CR as \r, tab as \t, the other C0 controls and DEL
//   as \xHH (two lowercase hex digits), the C1 controls and U+2028, U+2029 as
//   \uHHHH (four lowercase hex digits), and a space that opens a path's line
//   as \x20.
// Every other byte is copied, so a text without these reads as it is.
std::string write_outline(const ContextMap& map);

// Exact byte length of write_outline(map).
std::uint64_t outline_size(const ContextMap& map);

// Exact sizes of the pieces of the outline, for measuring a map as it grows
// without writing it. There is nothing between pieces.

// The root's line.
std::uint64_t outline_root_size(const std::string& root);

// A file's path line, without its declarations.
std::uint64_t outline_file_size(const std::string& path);

// A declaration's line.
std::uint64_t outline_symbol_size(const SymbolEntry& symbol);
// At most outline_symbol_size(symbol), without reading the texts.
std::uint64_t outline_symbol_size_at_least(const SymbolEntry& symbol);

// The escaped length of `text` anywhere but at the start of a path's line.
std::uint64_t outline_text_size(std::string_view text);

}  // namespace brevlo
