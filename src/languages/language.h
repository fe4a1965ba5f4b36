#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "context_map/context_map.h"

struct TSLanguage;

namespace brevlo {

// The grammars a file can be parsed with. JavaScript goes through the
// TypeScript grammars.
enum class Language : std::uint8_t { TypeScript, Tsx, Python, Rust };
inline constexpr std::size_t kLanguageCount = 4;

// The kind a declaration node of this type stands for in the map.
struct NodeKind {
  std::string_view node_type;
  SymbolKind kind;
};

// Everything that says how the files of one language are read: which files
// (extensions, exact bytes), with which grammar, which query finds their
// declarations (every pattern captures the declaration as `item` and its
// identifier as `name`), and what kind each captured declaration is.
struct LanguageRow {
  Language language;
  std::string_view name;
  std::span<const std::string_view> extensions;
  const TSLanguage* (*grammar)();
  std::string_view query;
  std::span<const NodeKind> kinds;
};

// Every language's row, in the order of `Language`.
std::span<const LanguageRow> language_rows();
const LanguageRow& language_row(Language language);

// The language for a path's extension, or none. Looks at the final path
// component only.
std::optional<Language> language_for_path(std::string_view path);

// The stored query text for a language (TypeScript and Tsx share one).
std::string_view query_for_language(Language language);

// The kind of a symbol of `language` whose declaration node has this type
// name; Other for a type the language's row does not list.
SymbolKind symbol_kind_for_node_type(Language language, std::string_view node_type);

// The grammar of a language, as the tree-sitter runtime takes it.
const TSLanguage* grammar_for_language(Language language);

}  // namespace brevlo
