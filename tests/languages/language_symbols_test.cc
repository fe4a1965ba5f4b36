// The declarations each of Go, Java, C, C++, C#, Ruby and PHP gives, one table
// per language, with the constructs where the grammars trip: receivers and
// generics, annotations above a declaration, names deep inside declarators,
// macros around a declaration, out-of-class definitions, attributes, mixed
// HTML and code, and text that only partly parses.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "languages/symbol_extractor.h"

namespace brevlo {
namespace {

constexpr SymbolKind kClass = SymbolKind::Class;
constexpr SymbolKind kFunction = SymbolKind::Function;
constexpr SymbolKind kMethod = SymbolKind::Method;
constexpr SymbolKind kInterface = SymbolKind::Interface;
constexpr SymbolKind kType = SymbolKind::Type;

// One text and the full list of declarations it must give, in order. An empty list means that the
// text must give nothing.
struct Case {
  const char* what;
  std::string text;
  // Each row is a name, a kind, the line the declaration starts on, counted from 1, and its
  // signature. In these tables the signature runs to the end of the line that holds the name, or
  // to the declaration's end if that comes first, with earlier lines joined by single spaces.
  std::vector<SymbolEntry> symbols;
};

// Prints the symbols in the layout of the table rows, so that the two lists in a failure can be
// held side by side. A missing signature prints as null without quotes, which tells it from an
// empty one.
std::string describe(const std::vector<SymbolEntry>& symbols) {
  std::string out;
  for (const SymbolEntry& s : symbols) {
    out += "  {" + s.name + ", " + std::string(symbol_kind_text(s.kind)) + ", " + std::to_string(s.line) + ", " +
           (s.signature ? "\"" + *s.signature + "\"" : std::string("null")) + "}\n";
  }
  return out;
}

// Runs one language's table. The cases share an extractor, so anything a broken text left behind
// in it would show in the cases after it.
void expect_cases(Language language, const std::vector<Case>& cases) {
  SymbolExtractor extractor;
  for (const Case& c : cases) {
    std::vector<SymbolEntry> got = extractor.extract(c.text, language);
    // The whole lists are compared, so an extra symbol or a changed order fails as much as a
    // missing one. A mismatch does not stop the table, and the message names the case by its
    // description.
    EXPECT_TRUE(got == c.symbols) << c.what << "\ngot:\n" << describe(got) << "expected:\n" << describe(c.symbols);
  }
}

// A receiver makes a function a method: Has on Set[T] is one, while the generic Map is a plain
// function. A struct counts as a class, also when it is generic as Pair is. Named types other than
// structs and interfaces are types, and so is an alias.
TEST(LanguageSymbols, Go) {
  expect_cases(Language::Go, {
      {"functions, methods on pointer and value receivers, generics",
       "package shop\n"
       "\n"
       "func (c *Cart) Add(it Item) { c.items = append(c.items, it) }\n"
       "func Map[T, U any](xs []T, f func(T) U) []U {\n"
       "\treturn nil\n"
       "}\n"
       "func (s Set[T]) Has(v T) bool { return false }\n",
       {{"Add", kMethod, 3, "func (c *Cart) Add(it Item) { c.items = append(c.items, it) }"},
        {"Map", kFunction, 4, "func Map[T, U any](xs []T, f func(T) U) []U {"},
        {"Has", kMethod, 7, "func (s Set[T]) Has(v T) bool { return false }"}}},
      {"struct, interface, other types, a group and an alias",
       "type Cart struct {\n"
       "\titems []Item\n"
       "}\n"
       "type Store interface {\n"
       "\tGet(id string) (Item, error)\n"
       "}\n"
       "type (\n"
       "\tID string\n"
       "\tPair[K comparable, V any] struct{ k K; v V }\n"
       "\tHandler func(int) error\n"
       ")\n"
       "type Alias = ID\n",
       {{"Cart", kClass, 1, "Cart struct {"},
        {"Store", kInterface, 4, "Store interface {"},
        {"ID", kType, 8, "ID string"},
        {"Pair", kClass, 9, "Pair[K comparable, V any] struct{ k K; v V }"},
        {"Handler", kType, 10, "Handler func(int) error"},
        {"Alias", kType, 12, "Alias = ID"}}},
      {"a broken function body keeps the declarations around it",
       "func Good() {}\nfunc Broken( {\n\tx := \n}\ntype After struct{}\n",
       {{"Good", kFunction, 1, "func Good() {}"},
        {"Broken", kFunction, 2, "func Broken( {"},
        {"After", kClass, 5, "After struct{}"}}},
  });
}

// Annotations above a declaration count neither for its line nor for its signature: Cart is at 4,
// below @Entity on 3, and size is at 8, below two annotations. A constructor is a method named
// after its class, so Cart appears twice with different kinds.
TEST(LanguageSymbols, Java) {
  expect_cases(Language::Java, {
      {"class, constructor, methods with annotations above them",
       "package shop;\n"
       "\n"
       "@Entity\n"
       "public class Cart extends Base {\n"
       "    public Cart() {}\n"
       "    @Override\n"
       "    @SuppressWarnings(\"unchecked\")\n"
       "    public int size() { return 0; }\n"
       "    public static <T>\n"
       "    int search(List<T> list, T key) { return 0; }\n"
       "}\n",
       {{"Cart", kClass, 4, "public class Cart extends Base {"},
        {"Cart", kMethod, 5, "public Cart() {}"},
        {"size", kMethod, 8, "public int size() { return 0; }"},
        {"search", kMethod, 9, "public static <T> int search(List<T> list, T key) { return 0; }"}}},
      {"nested and anonymous classes",
       "class Outer {\n"
       "    static class Inner {\n"
       "        void run() {}\n"
       "    }\n"
       "    Runnable r = new Runnable() {\n"
       "        public void run() {}\n"
       "    };\n"
       "}\n",
       {{"Outer", kClass, 1, "class Outer {"},
        {"Inner", kClass, 2, "static class Inner {"},
        {"run", kMethod, 3, "void run() {}"},
        {"run", kMethod, 6, "public void run() {}"}}},
      {"interface, enum, record, annotation type",
       "interface Shop { Item get(String id); }\n"
       "enum Suit { HEARTS; int rank() { return 1; } }\n"
       "record Point(int x, int y) {}\n"
       "@interface Audited { String value(); }\n",
       {{"Shop", kInterface, 1, "interface Shop { Item get(String id); }"},
        {"get", kMethod, 1, "Item get(String id);"},
        {"Suit", kType, 2, "enum Suit { HEARTS; int rank() { return 1; } }"},
        {"rank", kMethod, 2, "int rank() { return 1; }"},
        {"Point", kClass, 3, "record Point(int x, int y) {}"},
        {"Audited", kInterface, 4, "@interface Audited { String value(); }"}}},
      {"a broken method keeps the rest of the class",
       "class A {\n    void ok() {}\n    void bad( { int x = ; }\n    void after() {}\n}\n",
       {{"A", kClass, 1, "class A {"},
        {"ok", kMethod, 2, "void ok() {}"},
        {"bad", kMethod, 3, "void bad( { int x = ; }"},
        {"after", kMethod, 4, "void after() {}"}}},
  });
}

// A C declarator wraps the name, which has to be found from the outside in. In "int (*pick(int
// which))(void)" the outer parts describe the returned function pointer, and pick is the function;
// row returns a pointer to an array in the same way. All of these are functions, since C has no
// methods.
TEST(LanguageSymbols, C) {
  expect_cases(Language::C, {
      {"names inside pointer, array and parenthesised declarators",
       "char **names(void) { return 0; }\n"
       "int *slot(int i) { return &table[i]; }\n"
       "int (*pick(int which))(void) { return 0; }\n"
       "int (*row(int i))[4] { return 0; }\n",
       {{"names", kFunction, 1, "char **names(void) { return 0; }"},
        {"slot", kFunction, 2, "int *slot(int i) { return &table[i]; }"},
        {"pick", kFunction, 3, "int (*pick(int which))(void) { return 0; }"},
        {"row", kFunction, 4, "int (*row(int i))[4] { return 0; }"}}},
      {"GNU layout, macros around the declaration, a K&R definition",
       "static int\n"
       "count_lines (const char *s)\n"
       "{\n"
       "  return 0;\n"
       "}\n"
       "static char * _GL_ATTRIBUTE_PURE\n"
       "find_non_slash (char const *s)\n"
       "{\n"
       "}\n"
       "API int exported(void) { return 0; }\n"
       "int old(a, b)\n"
       "  int a; char *b;\n"
       "{\n"
       "  return a;\n"
       "}\n",
       {{"count_lines", kFunction, 1, "static int count_lines (const char *s)"},
        {"find_non_slash", kFunction, 6, "static char * _GL_ATTRIBUTE_PURE find_non_slash (char const *s)"},
        {"exported", kFunction, 10, "API int exported(void) { return 0; }"},
        {"old", kFunction, 11, "int old(a, b)"}}},
      {"named struct, union and enum bodies, typedefs; forward declarations and uses give nothing",
       "struct node {\n  struct node *next;\n};\n"
       "union value { int i; double d; };\n"
       "enum color { RED, GREEN };\n"
       "typedef struct { int x; } point;\n"
       "typedef int (*compare_fn)(const void *, const void *);\n"
       "typedef unsigned long size_type;\n"
       "struct later;\n"
       "struct node *head;\n",
       {{"node", kClass, 1, "struct node {"},
        {"value", kClass, 4, "union value { int i; double d; }"},
        {"color", kType, 5, "enum color { RED, GREEN }"},
        {"point", kType, 6, "typedef struct { int x; } point;"},
        {"compare_fn", kType, 7, "typedef int (*compare_fn)(const void *, const void *);"},
        {"size_type", kType, 8, "typedef unsigned long size_type;"}}},
      {"an unparsable function keeps the ones around it",
       "int before(void) { return 1; }\nint broken(int x { return x; }\nint after(void) { return 2; }\n",
       {{"before", kFunction, 1, "int before(void) { return 1; }"},
        {"broken", kFunction, 2, "int broken(int x { return x; }"},
        {"after", kFunction, 3, "int after(void) { return 2; }"}}},
  });
}

TEST(LanguageSymbols, Cpp) {
  // The entry of a template starts after its template prefix, whether that is on the line above,
  // as for max_of at 2, or on the same line, as for Map. Of a qualified name only the last part is
  // kept, so DB::Writer is Writer, but the signature shows it in full. Open is reported at 8, the
  // line of its return type. In the header case, the include guard does not hide what it encloses.
  // Stray text inside class A costs neither ok before it nor the function after the class.
  expect_cases(Language::Cpp, {
      {"methods in and out of the class, destructors, operators",
       "namespace store {\n"
       "class Table {\n"
       " public:\n"
       "  Table();\n"
       "  ~Table() {}\n"
       "  int size() const { return n_; }\n"
       "  bool operator==(const Table& o) const { return n_ == o.n_; }\n"
       "};\n"
       "Table::Table() : n_(0) {}\n"
       "Table::~Table() {}\n"
       "void db::Table::flush() {}\n"
       "const std::string& Table::name() const { return s; }\n"
       "Table& operator<<(Table& t, int x) { return t; }\n"
       "}\n",
       {{"Table", kClass, 2, "class Table {"},
        {"~Table", kMethod, 5, "~Table() {}"},
        {"size", kMethod, 6, "int size() const { return n_; }"},
        {"operator==", kFunction, 7, "bool operator==(const Table& o) const { return n_ == o.n_; }"},
        {"Table", kMethod, 9, "Table::Table() : n_(0) {}"},
        {"~Table", kMethod, 10, "Table::~Table() {}"},
        {"flush", kMethod, 11, "void db::Table::flush() {}"},
        {"name", kMethod, 12, "const std::string& Table::name() const { return s; }"},
        {"operator<<", kFunction, 13, "Table& operator<<(Table& t, int x) { return t; }"}}},
      {"templates, structs with qualified names, aliases, a return type on its own line",
       "template <typename T>\n"
       "T max_of(T a, T b) { return a > b ? a : b; }\n"
       "template <class K> class Map { K k; };\n"
       "template <> void show<int>(int) {}\n"
       "struct DB::Writer { int w; };\n"
       "using Key = std::string;\n"
       "typedef std::vector<int> Ints;\n"
       "Status\n"
       "DB::Open(const Options& o) {\n"
       "  return Status();\n"
       "}\n",
       {{"max_of", kFunction, 2, "T max_of(T a, T b) { return a > b ? a : b; }"},
        {"Map", kClass, 3, "class Map { K k; }"},
        {"show", kFunction, 4, "void show<int>(int) {}"},
        {"Writer", kClass, 5, "struct DB::Writer { int w; }"},
        {"Key", kType, 6, "using Key = std::string;"},
        {"Ints", kType, 7, "typedef std::vector<int> Ints;"},
        {"Open", kMethod, 8, "Status DB::Open(const Options& o) {"}}},
      {"C headers read as C++",
       "#ifndef LIST_H\n#define LIST_H\nstruct list { struct list *next; };\n"
       "static inline int list_empty(const struct list *l) { return !l->next; }\n#endif\n",
       {{"list", kClass, 3, "struct list { struct list *next; }"},
        {"list_empty", kFunction, 4, "static inline int list_empty(const struct list *l) { return !l->next; }"}}},
      {"a broken member keeps the rest",
       "class A {\n  void ok() {}\n  @@ not C++ $$\n};\nvoid after() {}\n",
       {{"A", kClass, 1, "class A {"}, {"ok", kMethod, 2, "void ok() {}"}, {"after", kFunction, 5, "void after() {}"}}},
  });
}

TEST(LanguageSymbols, CSharp) {
  expect_cases(Language::CSharp, {
      {"file-scoped namespace, partial classes, attributes, expression-bodied members",
       "namespace Shop;\n"
       "\n"
       "[Serializable]\n"
       "public partial class Cart\n"
       "{\n"
       "    public Cart() { }\n"
       "    [Obsolete(\"use AddRange\")]\n"
       "    public void Add(Item item) => items.Add(item);\n"
       "    public int Count => items.Count;\n"
       "}\n"
       "public partial class Cart { void Clear() { } }\n",
       {{"Cart", kClass, 4, "public partial class Cart"},
        {"Cart", kMethod, 6, "public Cart() { }"},
        {"Add", kMethod, 8, "public void Add(Item item) => items.Add(item);"},
        {"Cart", kClass, 11, "public partial class Cart { void Clear() { } }"},
        {"Clear", kMethod, 11, "void Clear() { }"}}},
      {"record, struct, interface, enum, delegate, a block namespace",
       "namespace Shop.Models {\n"
       "public record Point(int X, int Y);\n"
       "public struct Pair { }\n"
       "public interface IShop { void Buy(); }\n"
       "public enum Color { Red }\n"
       "public delegate void Handler(int x);\n"
       "}\n",
       {{"Point", kClass, 2, "public record Point(int X, int Y);"},
        {"Pair", kClass, 3, "public struct Pair { }"},
        {"Buy", kMethod, 4, "void Buy();"},
        {"IShop", kInterface, 4, "public interface IShop { void Buy(); }"},
        {"Color", kType, 5, "public enum Color { Red }"},
        {"Handler", kType, 6, "public delegate void Handler(int x);"}}},
      {"a broken method keeps the rest",
       "class A {\n  void Ok() { }\n  @@ not C# $$\n  void After() { }\n}\n",
       {{"A", kClass, 1, "class A {"}, {"Ok", kMethod, 2, "void Ok() { }"}, {"After", kMethod, 4, "void After() { }"}}},
  });
}

// A module has the interface kind, and a reopened class is listed each time, so Page is at 2 and
// at 12. A def gives a method wherever it stands, even top_level, which is outside of any class.
TEST(LanguageSymbols, Ruby) {
  expect_cases(Language::Ruby, {
      {"modules, classes reopened, methods, singleton methods and class << self",
       "module Site\n"
       "  class Page < Base\n"
       "    def render(ctx)\n"
       "      ctx\n"
       "    end\n"
       "    def self.build = new\n"
       "    class << self\n"
       "      def load(path); end\n"
       "    end\n"
       "    def valid? = true\n"
       "  end\n"
       "  class Page\n"
       "    def title; end\n"
       "  end\n"
       "end\n"
       "class Site::Post; end\n"
       "def top_level; end\n",
       {{"Site", kInterface, 1, "module Site"},
        {"Page", kClass, 2, "class Page < Base"},
        {"render", kMethod, 3, "def render(ctx)"},
        {"build", kMethod, 6, "def self.build = new"},
        {"load", kMethod, 8, "def load(path); end"},
        {"valid?", kMethod, 10, "def valid? = true"},
        {"Page", kClass, 12, "class Page"},
        {"title", kMethod, 13, "def title; end"},
        {"Post", kClass, 16, "class Site::Post; end"},
        {"top_level", kMethod, 17, "def top_level; end"}}},
      {"a broken method keeps the rest",
       "class A\n  def ok; end\n  def bad(\n  def after; end\nend\ndef later; end\n",
       {{"A", kClass, 1, "class A"},
        {"ok", kMethod, 2, "def ok; end"},
        {"bad", kMethod, 3, "def bad("},
        {"later", kMethod, 6, "def later; end"}}},
  });
}

// Only what stands between PHP tags is read as code: the paragraph holding "function f() {}" in
// the HTML-only case gives nothing. Lines still count from the top of the file, markup included,
// so home is at 6 and Cart, in the second block of code, at 10.
TEST(LanguageSymbols, Php) {
  // A function outside a class is a function, as home is; inside a class or trait it is a method,
  // as count and log are. A trait has the interface kind and an enum is a type. Attributes move
  // neither line nor signature, so count is at 12, below #[Pure]. The call to home in the markup
  // is a use and adds no row. An unclosed parameter list leaves bad its own entry, and After is
  // still found on the next line.
  expect_cases(Language::Php, {
      {"HTML around code, attributes, classes, interfaces, traits, enums",
       "<html><body>\n"
       "<?php\n"
       "namespace App;\n"
       "\n"
       "#[Route(\"/\")]\n"
       "function home(): string { return \"hi\"; }\n"
       "?>\n"
       "<p><?= home() ?></p>\n"
       "<?php\n"
       "final class Cart implements Countable {\n"
       "    #[Pure]\n"
       "    public function count(): int { return 0; }\n"
       "}\n"
       "interface Shop {}\n"
       "trait Logs { function log() {} }\n"
       "enum Suit: string { case Hearts = 'H'; }\n"
       "?>\n"
       "</body></html>\n",
       {{"home", kFunction, 6, "function home(): string { return \"hi\"; }"},
        {"Cart", kClass, 10, "final class Cart implements Countable {"},
        {"count", kMethod, 12, "public function count(): int { return 0; }"},
        {"Shop", kInterface, 14, "interface Shop {}"},
        {"Logs", kInterface, 15, "trait Logs { function log() {} }"},
        {"log", kMethod, 15, "function log() {}"},
        {"Suit", kType, 16, "enum Suit: string { case Hearts = 'H'; }"}}},
      {"a file that is only HTML gives nothing", "<html><body><p>function f() {}</p></body></html>\n", {}},
      {"a broken function keeps the rest",
       "<?php\nfunction ok() {}\nfunction bad( { }\nclass After {}\n",
       {{"ok", kFunction, 2, "function ok() {}"},
        {"bad", kFunction, 3, "function bad( { }"},
        {"After", kClass, 4, "class After {}"}}},
  });
}

}  // namespace
}  // namespace brevlo
