#include "languages/language.h"

#include <iterator>

#include "common/utf8.h"

extern "C" {
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_go();
const TSLanguage* tree_sitter_java();
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_c_sharp();
const TSLanguage* tree_sitter_ruby();
const TSLanguage* tree_sitter_php();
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

// A type declaration's kind is its `type` child's: struct, interface, or any
// other type.
constexpr std::string_view kGoQuery =
    "(function_declaration name: (identifier) @name) @item\n"
    "(method_declaration name: (field_identifier) @name) @item\n"
    "(type_spec name: (type_identifier) @name type: (struct_type) @kind) @item\n"
    "(type_spec name: (type_identifier) @name type: (interface_type) @kind) @item\n"
    "(type_spec name: (type_identifier) @name type: [(type_identifier) (generic_type) (qualified_type)\n"
    "    (pointer_type) (array_type) (slice_type) (map_type) (channel_type) (function_type) (parenthesized_type)\n"
    "    (negated_type)]) @item\n"
    "(type_alias name: (type_identifier) @name) @item\n";

// Methods of nested and anonymous classes are method_declarations too.
constexpr std::string_view kJavaQuery =
    "(class_declaration name: (identifier) @name) @item\n"
    "(interface_declaration name: (identifier) @name) @item\n"
    "(enum_declaration name: (identifier) @name) @item\n"
    "(record_declaration name: (identifier) @name) @item\n"
    "(annotation_type_declaration name: (identifier) @name) @item\n"
    "(method_declaration name: (identifier) @name) @item\n"
    "(constructor_declaration name: (identifier) @name) @item\n";

// A function's name sits inside its declarator, under as many pointer,
// array and parenthesised declarators as its return type needs; these are
// the shapes real code has. Structs, unions and enums count with a body only
// (`struct node *p;` names no new type).
constexpr std::string_view kCQuery =
    "(function_definition\n"
    "  declarator: [\n"
    "    (function_declarator declarator: (identifier) @name.after_macro (parameter_list))\n"
    "(pointer_declarator declarator: (function_declarator declarator: (identifier) @name.after_macro\n"
    "        (parameter_list)))\n"
    "(pointer_declarator declarator: (pointer_declarator declarator: (function_declarator declarator:\n"
    "        (identifier) @name.after_macro (parameter_list))))\n"
    "(function_declarator declarator: (parenthesized_declarator (pointer_declarator declarator:\n"
    "        (function_declarator declarator: (identifier) @name.after_macro (parameter_list)))))\n"
    "(array_declarator declarator: (parenthesized_declarator (pointer_declarator declarator: (function_declarator\n"
    "        declarator: (identifier) @name.after_macro (parameter_list)))))\n"
    "  ]) @item\n"
    "(struct_specifier name: (type_identifier) @name body: (field_declaration_list)) @item\n"
    "(union_specifier name: (type_identifier) @name body: (field_declaration_list)) @item\n"
    "(enum_specifier name: (type_identifier) @name body: (enumerator_list)) @item\n"
    "(type_definition\n"
    "  declarator: [\n"
    "    (type_identifier) @name\n"
    "    (primitive_type) @name\n"
    "    (pointer_declarator declarator: (type_identifier) @name)\n"
    "(function_declarator declarator: (parenthesized_declarator (pointer_declarator declarator: (type_identifier)\n"
    "        @name)))\n"
    "    (function_declarator declarator: (type_identifier) @name)\n"
    "    (array_declarator declarator: (type_identifier) @name)\n"
    "  ]) @item\n";

// As C, with the names a C++ definition can have: a member name in the class
// body, a qualified name out of it (`A::f`, `ns::A::~A`), an operator, a
// template's specialisation. Either of the first two makes it a method. The
// names of functions, classes, structs and typedefs are found in code (see
// names_in_code.h).
constexpr std::string_view kCppQuery =
    "(function_definition declarator: (_) @name.in_code) @item\n"
    "(class_specifier name: (_) @name.in_code body: (field_declaration_list)) @item\n"
    "(struct_specifier name: (_) @name.in_code body: (field_declaration_list)) @item\n"
    "(union_specifier name: (type_identifier) @name body: (field_declaration_list)) @item\n"
    "(enum_specifier name: (type_identifier) @name body: (enumerator_list)) @item\n"
    "(type_definition declarator: (_) @name.in_code) @item\n"
    "(alias_declaration name: (type_identifier) @name) @item\n";

// Partial classes give one entry per part.
constexpr std::string_view kCSharpQuery =
    "(class_declaration name: (identifier) @name) @item\n"
    "(struct_declaration name: (identifier) @name) @item\n"
    "(record_declaration name: (identifier) @name) @item\n"
    "(interface_declaration name: (identifier) @name) @item\n"
    "(enum_declaration name: (identifier) @name) @item\n"
    "(delegate_declaration name: (identifier) @name) @item\n"
    "(method_declaration name: (identifier) @name) @item\n"
    "(constructor_declaration name: (identifier) @name) @item\n";

// `class A::B` is named B; methods inside `class << self` are methods.
constexpr std::string_view kRubyQuery =
    "(class name: [(constant) @name (scope_resolution name: (_) @name)]) @item\n"
    "(module name: [(constant) @name (scope_resolution name: (_) @name)]) @item\n"
    "(method name: (_) @name) @item\n"
    "(singleton_method name: (_) @name) @item\n";

// The `php` grammar reads the HTML around the code; the code is matched
// wherever it sits.
constexpr std::string_view kPhpQuery =
    "(class_declaration name: (name) @name) @item\n"
    "(interface_declaration name: (name) @name) @item\n"
    "(trait_declaration name: (name) @name) @item\n"
    "(enum_declaration name: (name) @name) @item\n"
    "(function_definition name: (name) @name) @item\n"
    "(method_declaration name: (name) @name) @item\n";

constexpr std::string_view kTypeScriptExtensions[] = {"ts", "js"};
constexpr std::string_view kTsxExtensions[] = {"tsx", "jsx"};
constexpr std::string_view kPythonExtensions[] = {"py"};
constexpr std::string_view kRustExtensions[] = {"rs"};
constexpr std::string_view kGoExtensions[] = {"go"};
constexpr std::string_view kJavaExtensions[] = {"java"};
constexpr std::string_view kCExtensions[] = {"c"};
// A header may hold C or C++; the C++ grammar reads both.
constexpr std::string_view kCppExtensions[] = {"cc", "cpp", "cxx", "hh", "hpp", "hxx", "h"};
constexpr std::string_view kCSharpExtensions[] = {"cs"};
constexpr std::string_view kRubyExtensions[] = {"rb"};
constexpr std::string_view kPhpExtensions[] = {"php"};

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

constexpr NodeKind kGoKinds[] = {
    {"function_declaration", SymbolKind::Function},
    {"method_declaration", SymbolKind::Method},
    {"struct_type", SymbolKind::Class},
    {"interface_type", SymbolKind::Interface},
    {"type_spec", SymbolKind::Type},
    {"type_alias", SymbolKind::Type},
};

constexpr NodeKind kJavaKinds[] = {
    {"class_declaration", SymbolKind::Class},
    {"record_declaration", SymbolKind::Class},
    {"interface_declaration", SymbolKind::Interface},
    {"annotation_type_declaration", SymbolKind::Interface},
    {"enum_declaration", SymbolKind::Type},
    {"method_declaration", SymbolKind::Method},
    {"constructor_declaration", SymbolKind::Method},
};

constexpr NodeKind kCKinds[] = {
    {"function_definition", SymbolKind::Function},
    {"struct_specifier", SymbolKind::Class},
    {"union_specifier", SymbolKind::Class},
    {"enum_specifier", SymbolKind::Type},
    {"type_definition", SymbolKind::Type},
};

// The `kind` captures of the C++ query: a member name, a destructor's name
// in the class body, or a qualified name, make a definition a method.
constexpr NodeKind kCppKinds[] = {
    {"function_definition", SymbolKind::Function},
    {"field_identifier", SymbolKind::Method},
    {"destructor_name", SymbolKind::Method},
    {"qualified_identifier", SymbolKind::Method},
    {"class_specifier", SymbolKind::Class},
    {"struct_specifier", SymbolKind::Class},
    {"union_specifier", SymbolKind::Class},
    {"enum_specifier", SymbolKind::Type},
    {"type_definition", SymbolKind::Type},
    {"alias_declaration", SymbolKind::Type},
};

constexpr NodeKind kCSharpKinds[] = {
    {"class_declaration", SymbolKind::Class},
    {"struct_declaration", SymbolKind::Class},
    {"record_declaration", SymbolKind::Class},
    {"interface_declaration", SymbolKind::Interface},
    {"enum_declaration", SymbolKind::Type},
    {"delegate_declaration", SymbolKind::Type},
    {"method_declaration", SymbolKind::Method},
    {"constructor_declaration", SymbolKind::Method},
};

// A module is a mixin (like a trait) or a namespace; interface is the
// nearest kind.
constexpr NodeKind kRubyKinds[] = {
    {"class", SymbolKind::Class},
    {"module", SymbolKind::Interface},
    {"method", SymbolKind::Method},
    {"singleton_method", SymbolKind::Method},
};

constexpr NodeKind kPhpKinds[] = {
    {"class_declaration", SymbolKind::Class},
    {"interface_declaration", SymbolKind::Interface},
    {"trait_declaration", SymbolKind::Interface},
    {"enum_declaration", SymbolKind::Type},
    {"function_definition", SymbolKind::Function},
    {"method_declaration", SymbolKind::Method},
};

constexpr std::string_view kJavaAnnotations[] = {"marker_annotation", "annotation", "line_comment", "block_comment"};
constexpr std::string_view kCSharpAnnotations[] = {"attribute_list", "comment"};
constexpr std::string_view kPhpAnnotations[] = {"attribute_list", "comment"};

// Labels (`statement_identifier`) name no declaration; the others are
// variables, properties, types and fields used or declared in code.
constexpr std::string_view kTypeScriptNames[] = {"identifier",
                                                 "property_identifier",
                                                 "type_identifier",
                                                 "shorthand_property_identifier",
                                                 "shorthand_property_identifier_pattern",
                                                 "private_property_identifier"};
constexpr std::string_view kPythonNames[] = {"identifier"};
// Lifetimes and loop labels are `identifier`s inside their own nodes; they
// name nothing declared, so they only ever count as uses of nothing.
constexpr std::string_view kRustNames[] = {"identifier", "type_identifier", "field_identifier",
                                           "shorthand_field_identifier"};
constexpr std::string_view kGoNames[] = {"identifier", "field_identifier", "type_identifier"};
constexpr std::string_view kJavaNames[] = {"identifier", "type_identifier"};
constexpr std::string_view kCNames[] = {"identifier", "field_identifier", "type_identifier"};
constexpr std::string_view kCppNames[] = {"identifier", "field_identifier", "type_identifier", "namespace_identifier"};
constexpr std::string_view kCSharpNames[] = {"identifier"};
// Class and module names are constants.
constexpr std::string_view kRubyNames[] = {"identifier", "constant"};
// A variable's `$` stands outside its name.
constexpr std::string_view kPhpNames[] = {"name"};

// Rust's built-in attributes and the tools' (`#[rustfmt::skip]`) name lints,
// configuration options, representations and the like: `#[allow(clippy::x)]`
// or `#[cfg(test)]` uses neither `clippy` nor `test`. `derive` is left out:
// its arguments name traits, which the project may declare. (From the
// Reference's list of built-in attributes.)
constexpr std::string_view kRustNotUses =
    "(attribute . (identifier) @not_uses.path\n"
    "  (#any-of? @not_uses.path \"allow\" \"warn\" \"deny\" \"forbid\" \"expect\" \"cfg\" \"cfg_attr\" \"test\"\n"
    "    \"ignore\" \"should_panic\" \"deprecated\" \"must_use\" \"repr\" \"inline\" \"cold\" \"doc\" \"no_mangle\"\n"
    "    \"track_caller\" \"non_exhaustive\" \"macro_export\" \"macro_use\" \"path\" \"export_name\" \"link\"\n"
    "    \"link_name\" \"link_section\" \"used\" \"target_feature\" \"feature\" \"no_std\" \"no_main\"\n"
    "    \"crate_type\" \"crate_name\" \"recursion_limit\" \"automatically_derived\" \"proc_macro\"\n"
    "    \"proc_macro_attribute\")) @not_uses\n"
    "(attribute . (scoped_identifier path: (identifier) @not_uses.path)\n"
    "  (#any-of? @not_uses.path \"rustfmt\" \"clippy\" \"rustdoc\" \"diagnostic\")) @not_uses\n";

// Cargo's layout of a package: its library and binaries under src/, and
// beside them its integration tests, benchmarks and examples.
constexpr std::string_view kRustPackageDirectories[] = {"src", "tests", "benches", "examples"};

// `from __future__ import annotations` turns a compiler feature on.
constexpr std::string_view kPythonNotUses = "(future_import_statement) @not_uses\n";

// One row per language, in the order of `Language`. A language is added by a
// row here and its grammar in cmake/grammars.cmake.
constexpr LanguageRow kRows[] = {
    {Language::TypeScript, "typescript", kTypeScriptExtensions, tree_sitter_typescript, kTypeScriptQuery,
     kTypeScriptKinds, {}, false, kTypeScriptNames},
    {Language::Tsx, "tsx", kTsxExtensions, tree_sitter_tsx, kTypeScriptQuery, kTypeScriptKinds, {}, false,
     kTypeScriptNames},
    {Language::Python, "python", kPythonExtensions, tree_sitter_python, kPythonQuery, kPythonKinds, {}, false,
     kPythonNames, kPythonNotUses},
    {Language::Rust, "rust", kRustExtensions, tree_sitter_rust, kRustQuery, kRustKinds, {}, false, kRustNames,
     kRustNotUses, kRustPackageDirectories},
    {Language::Go, "go", kGoExtensions, tree_sitter_go, kGoQuery, kGoKinds, {}, true, kGoNames},
    {Language::Java, "java", kJavaExtensions, tree_sitter_java, kJavaQuery, kJavaKinds, kJavaAnnotations, true,
     kJavaNames},
    {Language::C, "c", kCExtensions, tree_sitter_c, kCQuery, kCKinds, {}, true, kCNames},
    {Language::Cpp, "cpp", kCppExtensions, tree_sitter_cpp, kCppQuery, kCppKinds, {}, true, kCppNames},
    {Language::CSharp, "csharp", kCSharpExtensions, tree_sitter_c_sharp, kCSharpQuery, kCSharpKinds,
     kCSharpAnnotations, true, kCSharpNames},
    {Language::Ruby, "ruby", kRubyExtensions, tree_sitter_ruby, kRubyQuery, kRubyKinds, {}, true, kRubyNames},
    {Language::Php, "php", kPhpExtensions, tree_sitter_php, kPhpQuery, kPhpKinds, kPhpAnnotations, true, kPhpNames},
};

// The names a selection is made of and the extensions each reads. They
// follow the rows, except that JavaScript is named apart from TypeScript
// although the same grammars read it, and a header belongs to C and C++.
struct SelectionName {
  std::string_view name;
  std::span<const std::string_view> extensions;
};
constexpr std::string_view kTypeScriptNameExtensions[] = {"ts", "tsx"};
constexpr std::string_view kJavaScriptNameExtensions[] = {"js", "jsx"};
constexpr std::string_view kCNameExtensions[] = {"c", "h"};
constexpr SelectionName kSelectionNames[] = {
    {"typescript", kTypeScriptNameExtensions},
    {"javascript", kJavaScriptNameExtensions},
    {"python", kPythonExtensions},
    {"rust", kRustExtensions},
    {"go", kGoExtensions},
    {"java", kJavaExtensions},
    {"c", kCNameExtensions},
    {"cpp", kCppExtensions},
    {"csharp", kCSharpExtensions},
    {"ruby", kRubyExtensions},
    {"php", kPhpExtensions},
};
constexpr std::string_view kSelectionNameTexts[] = {"typescript", "javascript", "python", "rust", "go", "java",
                                                    "c", "cpp", "csharp", "ruby", "php"};
static_assert(std::size(kSelectionNames) == std::size(kSelectionNameTexts));
static_assert(std::size(kSelectionNames) <= 32, "a selection is a 32-bit set");
// The first four names: what runs read before the other languages came.
constexpr std::uint32_t kFirstLanguagesBits = 0b1111;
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

namespace {

// The extension of a path's last named component (exact bytes after its last
// dot), or none.
std::optional<std::string_view> extension_of(std::string_view path) {
  std::optional<std::string_view> name = file_name(path);
  if (!name) return std::nullopt;
  std::size_t dot = name->rfind('.');
  // No dot, or only a leading one (".ts", ".bashrc"): no extension.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  // An extension that is not valid UTF-8 cannot equal any key, so the byte
  // comparison alone treats it as absent.
  return name->substr(dot + 1);
}

std::optional<Language> language_for_extension(std::string_view extension) {
  for (const LanguageRow& row : kRows) {
    for (std::string_view key : row.extensions) {
      if (extension == key) return row.language;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Language> language_for_path(std::string_view path) {
  std::optional<std::string_view> extension = extension_of(path);
  if (!extension) return std::nullopt;
  return language_for_extension(*extension);
}

LanguageSelection LanguageSelection::first_languages() { return LanguageSelection(kFirstLanguagesBits); }

LanguageSelection LanguageSelection::all() {
  return LanguageSelection((std::uint32_t{1} << std::size(kSelectionNames)) - 1);
}

std::optional<LanguageSelection> LanguageSelection::named(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kSelectionNames); ++i) {
    if (kSelectionNames[i].name == name) return LanguageSelection(std::uint32_t{1} << i);
  }
  return std::nullopt;
}

std::optional<Language> LanguageSelection::language_for_path(std::string_view path) const {
  std::optional<std::string_view> extension = extension_of(path);
  if (!extension) return std::nullopt;
  for (std::size_t i = 0; i < std::size(kSelectionNames); ++i) {
    if ((bits_ & (std::uint32_t{1} << i)) == 0) continue;
    for (std::string_view key : kSelectionNames[i].extensions) {
      if (*extension == key) return language_for_extension(*extension);
    }
  }
  return std::nullopt;
}

std::span<const std::string_view> language_selection_names() { return kSelectionNameTexts; }

std::optional<LanguageSelection> parse_language_selection(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed == "all") return LanguageSelection::all();
  std::optional<LanguageSelection> selection;
  while (true) {
    std::size_t comma = text.find(',');
    std::optional<LanguageSelection> one = LanguageSelection::named(trim_white_space(text.substr(0, comma)));
    if (!one) return std::nullopt;
    selection = selection ? *selection | *one : *one;
    if (comma == std::string_view::npos) return selection;
    text.remove_prefix(comma + 1);
  }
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
