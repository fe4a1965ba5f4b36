/*
 * Pins down how paths, selection texts and grammar node types map to a language, a query or a
 * symbol kind, each through a table walked by one loop. A path goes to a language by its last
 * named component's extension alone; a parsed selection then narrows that answer to the extensions
 * its names cover, leaving the grammar unchanged. The language in turn picks the stored query text
 * and decides how a node type is classed. Failure shows as an empty optional or as
 * `SymbolKind::Other`, so the tables hold nearly as many refusals as matches.
 */
#include "languages/language.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace brevlo {
namespace {

// The last dot of the name decides, so "a.b.c.py" is Python and a ".py" in a folder's name has no
// say. A dot at the very start does not open an extension: ".ts" has none, while in "..ts" the
// second dot has a name before it (".") and gives "ts".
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
      // The other languages; a header is read as C++.
      {"cmd/main.go", Language::Go},
      {"src/Cart.java", Language::Java},
      {"lib/list.c", Language::C},
      {"lib/list.h", Language::Cpp},
      {"db.cc", Language::Cpp},
      {"db.cpp", Language::Cpp},
      {"db.cxx", Language::Cpp},
      {"db.hh", Language::Cpp},
      {"db.hpp", Language::Cpp},
      {"db.hxx", Language::Cpp},
      {"Cart.cs", Language::CSharp},
      {"site.rb", Language::Ruby},
      {"index.php", Language::Php},
      {"main.C", std::nullopt},
      {"list.H", std::nullopt},
      {"db.c++", std::nullopt},
      {"inline.inl", std::nullopt},
      {"page.phtml", std::nullopt},
      {"Rakefile", std::nullopt},
      {"view.cshtml", std::nullopt},
  };
  // EXPECT lets the remaining rows run after a mismatch. The path is printed in quotes so that an
  // empty one, or one with a space in it, can be told apart in the output.
  for (const Case& c : cases) {
    EXPECT_EQ(language_for_path(c.path), c.language) << "path: \"" << c.path << "\"";
  }
}

// Which files a selection reads: each name reads its own extensions, and
// only those, whatever language the extension's grammar is.
TEST(LanguageSelection, NamesReadTheirExtensions) {
  // The order here fixes the order of every `read` string below, whatever order the selection
  // names its languages in: " c , go " yields "a.go a.c a.h" because a.go stands before a.c. No
  // row reads a.txt, not even "all".
  const std::string paths[] = {"a.ts", "a.tsx", "a.js", "a.jsx", "a.py", "a.rs", "a.go", "a.java",
                               "a.c",  "a.h",   "a.cc", "a.hpp", "a.cs", "a.rb", "a.php", "a.txt"};
  struct Case {
    std::string selection;
    std::string read;  // the paths read, in the order above, separated by spaces
  } cases[] = {
      {"typescript", "a.ts a.tsx"},
      {"javascript", "a.js a.jsx"},
      {"python", "a.py"},
      {"rust", "a.rs"},
      {"go", "a.go"},
      {"java", "a.java"},
      {"c", "a.c a.h"},
      {"cpp", "a.h a.cc a.hpp"},
      {"csharp", "a.cs"},
      {"ruby", "a.rb"},
      {"php", "a.php"},
      {"go,ruby", "a.go a.rb"},
      {" c , go ", "a.go a.c a.h"},
      {"c,cpp,c", "a.c a.h a.cc a.hpp"},
      {"typescript,javascript,python,rust", "a.ts a.tsx a.js a.jsx a.py a.rs"},
      {"all", "a.ts a.tsx a.js a.jsx a.py a.rs a.go a.java a.c a.h a.cc a.hpp a.cs a.rb a.php"},
      {" all ", "a.ts a.tsx a.js a.jsx a.py a.rs a.go a.java a.c a.h a.cc a.hpp a.cs a.rb a.php"},
  };
  for (const Case& c : cases) {
    std::optional<LanguageSelection> selection = parse_language_selection(c.selection);
    // The selection is dereferenced below, so an empty one has to end the test here.
    ASSERT_TRUE(selection.has_value()) << c.selection;
    std::string read;
    for (const std::string& path : paths) {
      // The member answers nothing for a path outside the selection even where the free function
      // knows the language. With "typescript", a.js is skipped although its grammar is also
      // `Language::TypeScript`; with "c", a.h is read, yet as C++.
      std::optional<Language> language = selection->language_for_path(path);
      if (!language) continue;
      // A file read is read with the grammar its extension names.
      EXPECT_EQ(language, language_for_path(path)) << c.selection << ": " << path;
      read += (read.empty() ? "" : " ") + path;
    }
    EXPECT_EQ(read, c.read) << c.selection;
  }
  // Selections compare by value, so a list spelled out by name must equal the ready-made set
  // holding the same languages.
  EXPECT_EQ(parse_language_selection("typescript,javascript,python,rust"), LanguageSelection::first_languages());
  EXPECT_EQ(parse_language_selection("all"), LanguageSelection::all());
}

// Spaces around a name are accepted, but an empty item is not, so "go," and ",go" fail as a whole
// instead of giving just Go. Names match in lower case only, aliases such as "js" or "golang" are
// unknown, and "all" cannot be joined with another name.
TEST(LanguageSelection, RefusedLists) {
  for (const std::string text : {"", " ", ",", "go,", ",go", "go,,java", "Go", "golang", "c++", "c#", "js", "ts",
                                 "tsx", "all,go", "go all", "go;java", "ALL", "none", "go\xFF"}) {
    EXPECT_FALSE(parse_language_selection(text).has_value()) << "'" << text << "'";
  }
  // Each name the program lists must be one it accepts. "all" is the exception the other way
  // round: the list parser takes it, but it names no single language, so `named` refuses it.
  for (std::string_view name : language_selection_names()) {
    EXPECT_TRUE(LanguageSelection::named(name).has_value()) << name;
  }
  EXPECT_FALSE(LanguageSelection::named("all").has_value());
}

// The length counts every byte, the leading line feed and the indentation included, so any edit to
// one of these queries, even of its blanks, must change the number here as well.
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
    // The checks below do not say which language they ran for; the trace adds its enum value to
    // their output.
    SCOPED_TRACE(static_cast<int>(c.language));
    EXPECT_EQ(query.size(), c.length);
    EXPECT_TRUE(query.starts_with("\n        ("));
    EXPECT_TRUE(query.ends_with("@item\n        "));
  }
  // Compares addresses, not contents: both languages must share one stored text, which equal
  // lengths alone would not show.
  EXPECT_EQ(query_for_language(Language::TypeScript).data(), query_for_language(Language::Tsx).data());
}

// Lookup is by language and exact node type together: "class_declaration" is a Class in TypeScript
// but Other in Python, and a capital letter or a trailing space is enough to give Other. An
// unknown or empty type is an ordinary answer, not an error.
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
      // Kinds taken from a `kind` capture rather than the declaration.
      {Language::Go, "struct_type", SymbolKind::Class},
      {Language::Go, "interface_type", SymbolKind::Interface},
      {Language::Go, "type_spec", SymbolKind::Type},
      {Language::Cpp, "field_identifier", SymbolKind::Method},
      {Language::Cpp, "qualified_identifier", SymbolKind::Method},
      {Language::C, "qualified_identifier", SymbolKind::Other},
      {Language::Ruby, "module", SymbolKind::Interface},
      {Language::Php, "trait_declaration", SymbolKind::Interface},
      {Language::Java, "record_declaration", SymbolKind::Class},
      {Language::CSharp, "delegate_declaration", SymbolKind::Type},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(symbol_kind_for_node_type(c.language, c.node_type), c.kind) << "node type: \"" << c.node_type << "\"";
  }
}

}  // namespace
}  // namespace brevlo
