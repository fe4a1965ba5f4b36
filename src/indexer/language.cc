#include "indexer/language.h"

#include <array>
#include <utility>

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

constexpr std::array<std::pair<std::string_view, Language>, 6> kExtensions{{
    {"ts", Language::TypeScript},
    {"js", Language::TypeScript},
    {"tsx", Language::Tsx},
    {"jsx", Language::Tsx},
    {"py", Language::Python},
    {"rs", Language::Rust},
}};

constexpr std::array<std::pair<std::string_view, SymbolKind>, 12> kNodeKinds{{
    {"class_declaration", SymbolKind::Class},
    {"class_definition", SymbolKind::Class},
    {"struct_item", SymbolKind::Class},
    {"interface_declaration", SymbolKind::Interface},
    {"type_alias_declaration", SymbolKind::Type},
    {"enum_item", SymbolKind::Type},
    {"enum_declaration", SymbolKind::Type},
    {"function_declaration", SymbolKind::Function},
    {"function_definition", SymbolKind::Function},
    {"function_item", SymbolKind::Function},
    {"method_definition", SymbolKind::Method},
    {"lexical_declaration", SymbolKind::Function},
}};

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

std::optional<Language> language_for_path(std::string_view path) {
  std::optional<std::string_view> name = file_name(path);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  // No dot, or only a leading one (".ts", ".bashrc"): no extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  // An extension that is not valid UTF-8 cannot equal any key, so the byte
  // comparison alone treats it as absent.
  std::string_view extension = name->substr(dot + 1);
  for (const auto& [key, language] : kExtensions) {
    if (extension == key) return language;
  }
  return std::nullopt;
}

std::string_view query_for_language(Language language) {
  switch (language) {
    case Language::Python:
      return kPythonQuery;
    case Language::Rust:
      return kRustQuery;
    case Language::TypeScript:
    case Language::Tsx:
      break;
  }
  return kTypeScriptQuery;
}

SymbolKind symbol_kind_for_node_type(std::string_view node_type) {
  for (const auto& [type, kind] : kNodeKinds) {
    if (node_type == type) return kind;
  }
  return SymbolKind::Other;
}

const TSLanguage* grammar_for_language(Language language) {
  switch (language) {
    case Language::TypeScript:
      return tree_sitter_typescript();
    case Language::Tsx:
      return tree_sitter_tsx();
    case Language::Python:
      return tree_sitter_python();
    case Language::Rust:
      return tree_sitter_rust();
  }
  return tree_sitter_typescript();
}

}  // namespace brevlo
