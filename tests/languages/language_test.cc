#include "languages/language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brevlo {
namespace {

TEST(LanguageForPath, ExtensionTable) {
  struct Case {
    std::string path;
    std::optional<Language> language;
  } cases[] = {
      {"src/app.ts", Language::TypeScript},
      {"types.d.ts", Language::TypeScript},
      {"lib/index.js", Language::TypeScript},
      {"View.tsx", Language::Tsx},
      {"View.jsx", Language::Tsx},
      {"tool.py", Language::Python},
      {"main.rs", Language::Rust},
      {"/abs/dir.py/main.rs", Language::Rust},
      {"a.b.c.py", Language::Python},
      // Exact bytes only: no case folding, no other JavaScript or Python flavours.
      {"Main.TS", std::nullopt},
      {"main.Rs", std::nullopt},
      {"script.mjs", std::nullopt},
      {"script.cjs", std::nullopt},
      {"mod.mts", std::nullopt},
      {"stub.pyi", std::nullopt},
      {"file. ts", std::nullopt},
      {"Makefile", std::nullopt},
      {"src.ts/Makefile", std::nullopt},
      // Ending in a dot: the extension is empty.
      {"name.", std::nullopt},
      {"name.ts.", std::nullopt},
      // Only a leading dot: no extension.
      {".ts", std::nullopt},
      {"dir/.py", std::nullopt},
      {"..ts", Language::TypeScript},
      {"..", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
      // The final named component decides; "." and trailing separators name nothing.
      {"src/app.ts/", Language::TypeScript},
      {"src/app.ts//", Language::TypeScript},
      {"src/app.ts/.", Language::TypeScript},
      {"src/app.ts/./", Language::TypeScript},
      {"src/app.ts/..", std::nullopt},
      {"src/app.ts/../", std::nullopt},
      // Invalid UTF-8 in the extension or elsewhere in the name.
      {"bad.t\xFF", std::nullopt},
      {"bad.\xC3", std::nullopt},
      {"n\xFF\xFE.rs", Language::Rust},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(language_for_path(c.path), c.language) << "path: \"" << c.path << "\"";
  }
}

TEST(QueryForLanguage, StoredTextsKeepTheirExactLength) {
  struct Case {
    Language language;
    std::size_t length;
  } cases[] = {
      {Language::TypeScript, 505},
      {Language::Tsx, 505},
      {Language::Python, 128},
      {Language::Rust, 178},
  };
  for (const Case& c : cases) {
    std::string_view query = query_for_language(c.language);
    SCOPED_TRACE(static_cast<int>(c.language));
    EXPECT_EQ(query.size(), c.length);
    EXPECT_TRUE(query.starts_with("\n        ("));
    EXPECT_TRUE(query.ends_with("@item\n        "));
  }
  EXPECT_EQ(query_for_language(Language::TypeScript).data(), query_for_language(Language::Tsx).data());
}

TEST(SymbolKindForNodeType, NodeTypeTable) {
  struct Case {
    Language language;
    std::string node_type;
    SymbolKind kind;
  } cases[] = {
      {Language::TypeScript, "class_declaration", SymbolKind::Class},
      {Language::Tsx, "class_declaration", SymbolKind::Class},
      {Language::Python, "class_definition", SymbolKind::Class},
      {Language::Rust, "struct_item", SymbolKind::Class},
      {Language::TypeScript, "interface_declaration", SymbolKind::Interface},
      {Language::TypeScript, "type_alias_declaration", SymbolKind::Type},
      {Language::Rust, "enum_item", SymbolKind::Type},
      {Language::TypeScript, "enum_declaration", SymbolKind::Type},
      {Language::TypeScript, "function_declaration", SymbolKind::Function},
      {Language::Python, "function_definition", SymbolKind::Function},
      {Language::Rust, "function_item", SymbolKind::Function},
      {Language::TypeScript, "method_definition", SymbolKind::Method},
      {Language::Tsx, "lexical_declaration", SymbolKind::Function},
      // Kinds belong to their own language's grammar.
      {Language::Python, "class_declaration", SymbolKind::Other},
      {Language::Rust, "function_definition", SymbolKind::Other},
      {Language::TypeScript, "struct_item", SymbolKind::Other},
      {Language::TypeScript, "variable_declaration", SymbolKind::Other},
      {Language::TypeScript, "abstract_class_declaration", SymbolKind::Other},
      {Language::TypeScript, "Class_declaration", SymbolKind::Other},
      {Language::TypeScript, "class_declaration ", SymbolKind::Other},
      {Language::Rust, "", SymbolKind::Other},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(symbol_kind_for_node_type(c.language, c.node_type), c.kind) << "node type: \"" << c.node_type << "\"";
  }
}

}  // namespace
}  // namespace brevlo
