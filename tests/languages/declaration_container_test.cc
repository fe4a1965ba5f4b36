// Each declaration's last line and container, as extraction gives them beside
// its map entry, in every language: nesting, Go receivers, C++ qualifiers
// and Rust impl blocks.
#include "languages/declaration_container.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "languages/symbol_extractor.h"

namespace brevlo {
namespace {

// One declaration as a table row expects it. Lines count from 1 and last_line is inclusive, so a
// one-line function has the same number twice.
struct Extent {
  std::string name;
  std::uint64_t line;
  std::uint64_t last_line;
  // The name of the nearest enclosing declaration alone, not a path: inner inside A.m has "m". It
  // is empty at the top level.
  std::string container;

  bool operator==(const Extent&) const = default;
};

std::string describe(const std::vector<Extent>& extents) {
  std::string out;
  for (const Extent& e : extents) {
    out += "  {" + e.name + ", " + std::to_string(e.line) + ", " + std::to_string(e.last_line) + ", \"" +
           e.container + "\"}\n";
  }
  return out;
}

TEST(DeclarationExtents, LastLinesAndContainersInEveryLanguage) {
  struct Row {
    const char* what;
    Language language;
    std::string text;
    std::vector<Extent> extents;
  };
  // In Rust the container is the type an impl is for, not the trait: fmt in "impl fmt::Display for
  // super::S" belongs to S, and the module around it is neither listed nor a container. A Ruby
  // module is both.
  const Row rows[] = {
      {"TypeScript class members, a one-line function", Language::TypeScript,
       "class Point {\n  norm(): number {\n    return 0;\n  }\n}\nfunction f() {}\n",
       {{"Point", 1, 5, ""}, {"norm", 2, 4, "Point"}, {"f", 6, 6, ""}}},
      {"Python methods and a nested function, the block ending at the file's end", Language::Python,
       "class A:\n    def m(self):\n        def inner():\n            pass\n\ndef top():\n    pass",
       {{"A", 1, 4, ""}, {"m", 2, 4, "A"}, {"inner", 3, 4, "m"}, {"top", 6, 7, ""}}},
      {"Rust impl blocks (generic, for a path, in a module), a trait, a nested function", Language::Rust,
       "struct S {}\nimpl<T> S<T> {\n    fn new() {}\n}\nmod m {\n    impl fmt::Display for super::S {\n"
       "        fn fmt() {}\n    }\n}\ntrait Tr {\n    fn a() {}\n}\nfn outer() {\n    fn inner() {}\n}\n",
       {{"S", 1, 1, ""},
        {"new", 3, 3, "S"},
        {"fmt", 7, 7, "S"},
        {"a", 11, 11, "Tr"},
        {"outer", 13, 15, ""},
        {"inner", 14, 14, "outer"}}},
      {"Go methods on pointer and generic receivers", Language::Go,
       "package p\n\ntype Cart struct {\n\titems []int\n}\n\nfunc (c *Cart) Add(i int) {\n\tc.items = nil\n}\n"
       "func (s Set[T]) Has(v T) bool { return false }\n",
       {{"Cart", 3, 5, ""}, {"Add", 7, 9, "Cart"}, {"Has", 10, 10, "Set"}}},
      {"Java nested classes, an annotation above a method", Language::Java,
       "class A {\n  @Override\n  public void m() {}\n  class B {\n    void n() {\n    }\n  }\n}\n",
       {{"A", 1, 8, ""}, {"m", 3, 3, "A"}, {"B", 4, 7, "A"}, {"n", 5, 6, "B"}}},
      {"C++ members in the class, a definition out of it, qualified by a template", Language::Cpp,
       "class Index {\n  void put() {}\n};\nvoid Index::add() {\n}\nvoid ns::Map<K>::clear() {}\nint main() {}\n",
       {{"Index", 1, 3, ""}, {"put", 2, 2, "Index"}, {"add", 4, 5, "Index"}, {"clear", 6, 6, "Map"},
        {"main", 7, 7, ""}}},
      {"C functions and a struct", Language::C, "struct P {\n  int x;\n};\nint f(void) {\n  return 0;\n}\n",
       {{"P", 1, 3, ""}, {"f", 4, 6, ""}}},
      {"C# methods", Language::CSharp, "class A {\n  void M() {\n  }\n}\n", {{"A", 1, 4, ""}, {"M", 2, 3, "A"}}},
      {"Ruby methods in a class in a module", Language::Ruby,
       "module M\n  class C\n    def f\n    end\n  end\nend\n",
       {{"M", 1, 6, ""}, {"C", 2, 5, "M"}, {"f", 3, 4, "C"}}},
      {"PHP methods", Language::Php, "<?php\nclass A {\n  function f() {\n  }\n}\n",
       {{"A", 2, 5, ""}, {"f", 3, 4, "A"}}},
  };
  // One extractor serves all the languages in turn, so state left over from one row would show in
  // the next.
  SymbolExtractor extractor;
  for (const Row& row : rows) {
    const ExtractedText extracted = extractor.extract(row.text, row.language, Gathering{});
    // The two lists run in parallel, extents[i] belonging to symbols[i]. The loop below indexes
    // both by the symbols' count, so a shorter list of extents has to stop the test here.
    ASSERT_EQ(extracted.extents.size(), extracted.symbols.size()) << row.what;
    std::vector<Extent> got;
    for (std::size_t i = 0; i < extracted.symbols.size(); ++i) {
      got.push_back(Extent{extracted.symbols[i].name, extracted.symbols[i].line, extracted.extents[i].last_line,
                           extracted.extents[i].container});
    }
    // Compared as a bool, so that the message shows both lists through describe(), one extent a
    // line.
    EXPECT_TRUE(got == row.extents) << row.what << "\ngot:\n" << describe(got) << "expected:\n"
                                    << describe(row.extents);
  }
}

// The name is the last part of the path, without pointer or reference marks, a lifetime, generic
// arguments or a trailing "::". Nested brackets count as one group, so "A<B<C>>::" gives A. Where
// they do not pair up, an opening one stays in the name and a lone closing one leaves it empty.
TEST(DeclarationExtents, ContainerNamesFromHowTheyAreWritten) {
  const struct {
    std::string_view written;
    std::string_view name;
  } rows[] = {
      {"Cart", "Cart"},          {"*Cart", "Cart"},      {"Set[T]", "Set"},  {"*Set[K, V]", "Set"},
      {"ns::A::", "A"},          {"ns::Map<K, V>::", "Map"}, {"A<B<C>>::", "A"}, {"fmt::Display", "Display"},
      {"&'a S", "S"},            {"  Pad  ", "Pad"},      {"", ""},          {"Broken<", "Broken<"},
      {"Unbalanced>", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(container_name(row.written), row.name) << row.written;
}

}  // namespace
}  // namespace brevlo
