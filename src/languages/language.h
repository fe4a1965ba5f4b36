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
// TypeScript grammars; C headers (.h) through the C++ one.
enum class Language : std::uint8_t { TypeScript, Tsx, Python, Rust, Go, Java, C, Cpp, CSharp, Ruby, Php };
inline constexpr std::size_t kLanguageCount = 11;

// The kind a declaration node of this type stands for in the map.
struct NodeKind {
  std::string_view node_type;
  SymbolKind kind;
};

// Everything that says how the files of one language are read: which files
// (extensions, exact bytes), with which grammar, which query finds their
// declarations, and what kind each captured declaration is.
//
// Every pattern captures the declaration as `item` and its identifier as
// `name`. Three captures refine this where a grammar needs it:
// - `kind`: the node whose type decides the kind instead of the item's (a Go
//   `type_spec` is a class, an interface or a type by its `type` child);
// - `name.after_macro` instead of `name`: the identifier is the name unless
//   an ERROR node follows it, as when a macro stands before a C function's
//   name (`static int ATTR name (...)`): then the last identifier of that
//   ERROR is the name;
// - `name.in_code` instead of `name`: the child of a C++ declaration in
//   which code finds the name, and a function's kind (names_in_code.h).
struct LanguageRow {
  Language language;
  std::string_view name;
  std::span<const std::string_view> extensions;
  const TSLanguage* (*grammar)();
  std::string_view query;
  std::span<const NodeKind> kinds;
  // Node types that a declaration's line and signature pass over where the
  // declaration begins with them: annotations and attributes on lines of
  // their own above it (Java `@Override`, C# `[Obsolete]`).
  std::span<const std::string_view> leading_annotations = {};
  // Whether the signature runs on to the end of the name's line, the lines
  // joined by one space, when the name is not on the first line
  // (`static int` above `count (void)` in GNU style). The first languages
  // keep their first line alone, as their maps always had.
  bool signature_through_name = false;
  // Named node types whose text is a name in code: every node of these types
  // is a use of that name, for the ranking by references. Keywords,
  // comments and strings are other nodes, so they are never uses.
  std::span<const std::string_view> name_node_types = {};
  // Patterns capturing, as `not_uses`, nodes whose names are not uses though
  // they are names in code: they name what the compiler or the interpreter
  // knows, never a declaration of the project (Rust's `#[allow(...)]`,
  // Python's `from __future__ import ...`). A pattern may test a capture's
  // text with `#any-of?`, the one predicate extraction evaluates.
  std::string_view not_uses_query = {};
  // The directories a package of the language keeps its code in, beside its
  // manifest (Cargo's `src`, `tests`, `benches`, `examples`): the path up to
  // the first of them is the package a file belongs to. Empty where the
  // language has no such layout.
  std::span<const std::string_view> package_directories = {};
};

// The languages a run reads, by the names that BREVLO_LANGUAGES and the
// `languages` argument of the MCP tool use. Each name stands for a set of
// extensions, and a file is read when some chosen name lists its extension:
// `typescript` reads .ts and .tsx, `javascript` .js and .jsx, and a .h
// file comes with either `c` or `cpp`.
class LanguageSelection {
 public:
  // TypeScript, JavaScript, Python and Rust: what a run read before the
  // other languages came, and still reads unless asked otherwise.
  static LanguageSelection first_languages();
  static LanguageSelection all();
  // The selection of one name, or none for a name that is not one.
  static std::optional<LanguageSelection> named(std::string_view name);

  // The union of two selections.
  LanguageSelection operator|(LanguageSelection other) const { return LanguageSelection(bits_ | other.bits_); }
  bool operator==(const LanguageSelection&) const = default;

  // The language of a path chosen by this selection, or none.
  std::optional<Language> language_for_path(std::string_view path) const;

 private:
  explicit LanguageSelection(std::uint32_t bits) : bits_(bits) {}
  std::uint32_t bits_;
};

// Every name a selection may be made of, in the order the help texts list them.
std::span<const std::string_view> language_selection_names();

// A selection from a comma-separated list of names, white space around each
// allowed, or "all"; none for an empty list or an unknown name.
std::optional<LanguageSelection> parse_language_selection(std::string_view text);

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
