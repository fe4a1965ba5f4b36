#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "context_map/context_map.h"

struct TSLanguage;

namespace brevlo {

// The grammars a file can be parsed with. JavaScript goes through the
// TypeScript grammars.
enum class Language : std::uint8_t { TypeScript, Tsx, Python, Rust };

// The language for a path's extension ("ts", "js", "tsx", "jsx", "py", "rs",
// exact bytes), or none. Looks at the final path component only.
std::optional<Language> language_for_path(std::string_view path);

// The stored query text for a language (TypeScript and Tsx share one).
std::string_view query_for_language(Language language);

// The kind of a symbol whose declaration node has this type name.
SymbolKind symbol_kind_for_node_type(std::string_view node_type);

// The grammar of a language, as the tree-sitter runtime takes it.
const TSLanguage* grammar_for_language(Language language);

}  // namespace brevlo
