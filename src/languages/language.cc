#include "languages/language.h"

#include <iterator>

extern "C" {
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_rust();
}

namespace brevlo {
namespace {

// Every pattern captures the declaration as `item` and its identifier as
// `name`; the layout of the texts is kept as stored, byte for byte.
constexpr std::string_view kTypeScriptQuery =
    "\n"
    "        (class_declaration name: (type_identifier) @name) @item\n"
    "        (function_declaration name: (identifier) @name) @item\n"
    "        (method_definition name: (property_identifier) @name) @item\n"
    "        (interface_declaration name: (type_identifier) @name) @item\n"
    "        (type_alias_declaration name: (type_identifier) @name) @item\n"
    "        (lexical_declaration\n"
    "          (variable_declarator\n"
    "            name: (identifier) @name\n"
    "            value: [(arrow_function) (function_expression)])) @item\n"
    "        ";

constexpr std::string_view kRustQuery =
    "\n"
    "        (struct_item name: (type_identifier) @name) @item\n"
    "        (enum_item name: (type_identifier) @name) @item\n"
    "        (function_item name: (identifier) @name) @item\n"
    "        ";

constexpr std::string_view kPythonQuery =
    "\n"
    "        (class_definition name: (identifier) @name) @item\n"
    "        (function_definition name: (identifier) @name) @item\n"
    "        ";

constexpr std::string_view kTypeScriptExtensions[] = {"ts", "js"};
constexpr std::string_view kTsxExtensions[] = {"tsx", "jsx"};
constexpr std::string_view kPythonExtensions[] = {"py"};
constexpr std::string_view kRustExtensions[] = {"rs"};

constexpr NodeKind kTypeScriptKinds[] = {
    {"class_declaration", SymbolKind::Class},
    {"interface_declaration", SymbolKind::Interface},
    {"type_alias_declaration", SymbolKind::Type},
    {"enum_declaration", SymbolKind::Type},
    {"function_declaration", SymbolKind::Function},
    {"method_definition", SymbolKind::Method},
    {"lexical_declaration", SymbolKind::Function},
};

constexpr NodeKind kPythonKinds[] = {
    {"class_definition", SymbolKind::Class},
    {"function_definition", SymbolKind::Function},
};

constexpr NodeKind kRustKinds[] = {
    {"struct_item", SymbolKind::Class},
    {"enum_item", SymbolKind::Type},
    {"function_item", SymbolKind::Function},
};

// One row per language, in the order of `Language`. A language is added by a
// row here and its grammar in cmake/grammars.cmake.
constexpr LanguageRow kRows[] = {
    {Language::TypeScript, "typescript", kTypeScriptExtensions, tree_sitter_typescript, kTypeScriptQuery,
     kTypeScriptKinds},
    {Language::Tsx, "tsx", kTsxExtensions, tree_sitter_tsx, kTypeScriptQuery, kTypeScriptKinds},
    {Language::Python, "python", kPythonExtensions, tree_sitter_python, kPythonQuery, kPythonKinds},
    {Language::Rust, "rust", kRustExtensions, tree_sitter_rust, kRustQuery, kRustKinds},
};
static_assert(std::size(kRows) == kLanguageCount);

constexpr bool rows_in_enum_order() {
  for (std::size_t i = 0; i < std::size(kRows); ++i) {
    if (static_cast<std::size_t>(kRows[i].language) != i) return false;
  }
  return true;
}
static_assert(rows_in_enum_order(), "kRows must follow the order of Language");

// The last component that names something: trailing separators and "."
// components are passed over, so "src/app.ts/" and "src/app.ts/." name
// app.ts, while "src/.." and "/" name nothing.
std::optional<std::string_view> file_name(std::string_view path) {
  while (!path.empty()) {
    std::size_t slash = path.rfind('/');
    std::string_view component = slash == std::string_view::npos ? path : path.substr(slash + 1);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash);
    if (component.empty() || component == ".") continue;
    if (component == "..") return std::nullopt;
    return component;
  }
  return std::nullopt;
}

}  // namespace

std::span<const LanguageRow> language_rows() { return kRows; }

const LanguageRow& language_row(Language language) { return kRows[static_cast<std::size_t>(language)]; }

std::optional<Language> language_for_path(std::string_view path) {
  std::optional<std::string_view> name = file_name(path);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  // No dot, or only a leading one (".ts", ".bashrc"): no extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  // An extension that is not valid UTF-8 cannot equal any key, so the byte
  // comparison alone treats it as absent.
  std::string_view extension = name->substr(dot + 1);
  for (const LanguageRow& row : kRows) {
    for (std::string_view key : row.extensions) {
      if (extension == key) return row.language;
    }
  }
  return std::nullopt;
}

std::string_view query_for_language(Language language) { return language_row(language).query; }

SymbolKind symbol_kind_for_node_type(Language language, std::string_view node_type) {
  for (const auto& [type, kind] : language_row(language).kinds) {
    if (node_type == type) return kind;
  }
  return SymbolKind::Other;
}

const TSLanguage* grammar_for_language(Language language) { return language_row(language).grammar(); }

}  // namespace brevlo
