// The names of C++ declarations found in code against the query that found
// them before, whole: the same declarations, names, kinds and macro rule, in
// the same order, on the shapes a name takes, on text broken at every byte,
// and on every C++ file of this repository.
#include "languages/names_in_code.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "languages/language.h"
#include "languages/tree_sitter_handles.h"

namespace brevlo {
namespace {

// The reference: the C++ query as it was, every shape of a name a pattern
// of nested alternatives.
constexpr std::string_view kReferenceQuery =
        "(function_definition\n"
    "  declarator: [\n"
    "    (function_declarator\n"
    "      declarator: [(identifier) @name.after_macro\n"
    "                   (operator_name) @name\n"
    "                   (field_identifier) @name @kind\n"
    "                   (destructor_name) @name @kind\n"
    "                   (template_function name: (identifier) @name)\n"
    "                   (qualified_identifier name: [(identifier) (destructor_name) (operator_name)] @name) @kind\n"
    "                   (qualified_identifier name: (template_function name: (identifier) @name)) @kind\n"
    "(qualified_identifier name: (qualified_identifier name: [(identifier) (destructor_name) (operator_name)]\n"
    "                       @name)) @kind\n"
    "(qualified_identifier name: (qualified_identifier name: (qualified_identifier name: [(identifier)\n"
    "                       (destructor_name) (operator_name)] @name))) @kind]\n"
    "      (parameter_list))\n"
    "    (pointer_declarator declarator: (function_declarator\n"
    "      declarator: [(identifier) @name.after_macro\n"
    "                   (operator_name) @name\n"
    "                   (field_identifier) @name @kind\n"
    "                   (destructor_name) @name @kind\n"
    "                   (template_function name: (identifier) @name)\n"
    "                   (qualified_identifier name: [(identifier) (destructor_name) (operator_name)] @name) @kind\n"
    "                   (qualified_identifier name: (template_function name: (identifier) @name)) @kind\n"
    "(qualified_identifier name: (qualified_identifier name: [(identifier) (destructor_name) (operator_name)]\n"
    "                       @name)) @kind\n"
    "(qualified_identifier name: (qualified_identifier name: (qualified_identifier name: [(identifier)\n"
    "                       (destructor_name) (operator_name)] @name))) @kind]\n"
    "      (parameter_list)))\n"
    "    (reference_declarator (function_declarator\n"
    "      declarator: [(identifier) @name.after_macro\n"
    "                   (operator_name) @name\n"
    "                   (field_identifier) @name @kind\n"
    "                   (destructor_name) @name @kind\n"
    "                   (template_function name: (identifier) @name)\n"
    "                   (qualified_identifier name: [(identifier) (destructor_name) (operator_name)] @name) @kind\n"
    "                   (qualified_identifier name: (template_function name: (identifier) @name)) @kind\n"
    "(qualified_identifier name: (qualified_identifier name: [(identifier) (destructor_name) (operator_name)]\n"
    "                       @name)) @kind\n"
    "(qualified_identifier name: (qualified_identifier name: (qualified_identifier name: [(identifier)\n"
    "                       (destructor_name) (operator_name)] @name))) @kind]\n"
    "      (parameter_list)))\n"
    "(pointer_declarator declarator: (pointer_declarator declarator: (function_declarator declarator:\n"
    "        (identifier) @name.after_macro (parameter_list))))\n"
    "(function_declarator declarator: (parenthesized_declarator (pointer_declarator declarator:\n"
    "        (function_declarator declarator: (identifier) @name.after_macro (parameter_list)))))\n"
    "  ]) @item\n"
    "(class_specifier name: [(type_identifier) @name (qualified_identifier name: (type_identifier) @name)] body:\n"
    "    (field_declaration_list)) @item\n"
    "(struct_specifier name: [(type_identifier) @name (qualified_identifier name: (type_identifier) @name)] body:\n"
    "    (field_declaration_list)) @item\n"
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
    "  ]) @item\n"
    "(alias_declaration name: (type_identifier) @name) @item\n";

// A declaration as both sides give it: its type and first byte, its name's
// text, whether the macro rule applies, and the type of the node that gives
// its kind ("" for the declaration's own).
struct Found {
  // The grammar's node type, such as "function_definition".
  std::string item;
  // Tells apart declarations that share a type and a name, so finding the right name in the wrong
  // place is still a mismatch.
  std::uint32_t item_start = 0;
  std::string name;
  // Set for every function named by a plain identifier, whether or not a macro is there: `int
  // f(int a)` has it too. It says that the rule applies to the name, not that a macro was seen.
  bool after_macro = false;
  std::string kind;
  // Compares all fields. Since vectors compare element by element, two lists are equal only if
  // their order agrees as well.
  bool operator==(const Found&) const = default;
};

// GoogleTest prints mismatched elements through this operator; without it a failure would show
// only raw bytes.
std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << found.item << "@" << found.item_start << " " << found.name
             << (found.after_macro ? " (after macro)" : "") << " [" << found.kind << "]";
}

// Tree-sitter gives byte offsets with the end exclusive, so `text` has to be the very text the
// node's tree was parsed from.
std::string text_of(std::string_view text, TSNode node) {
  const std::uint32_t start = ts_node_start_byte(node);
  return std::string(text.substr(start, ts_node_end_byte(node) - start));
}

// Runs two queries over one tree and compares what they yield. `names_of` parses the text and
// calls `matched` once for each query; `matched` brings both styles of query, names captured
// directly and names looked up by `find_names_in_code`, to the same `Found` form. GoogleTest
// builds a new fixture for each test, so the queries are compiled once per test and reused for all
// its texts.
class NamesInCodeTest : public ::testing::Test {
 protected:
  NamesInCodeTest()
      : grammar_(grammar_for_language(Language::Cpp)),
        parser_(new_parser(grammar_)),
        reference_(compile_query(grammar_, kReferenceQuery)),
        query_(compile_query(grammar_, query_for_language(Language::Cpp))),
        cursor_(ts_query_cursor_new()) {}

  // Every declaration `query` matches in `tree`, its names found in code
  // where it captured `name.in_code`.
  std::vector<Found> matched(std::string_view text, TSTree* tree, const TSQuery* query) {
    // A query need not have every capture: the reference has no `name.in_code`, and its id is then
    // empty. An empty optional equals no index, so the branch for that capture is never taken and
    // needs no test of its own.
    const std::optional<std::uint32_t> name = capture_id(query, "name");
    const std::optional<std::uint32_t> after_macro = capture_id(query, "name.after_macro");
    const std::optional<std::uint32_t> in_code = capture_id(query, "name.in_code");
    const std::optional<std::uint32_t> kind = capture_id(query, "kind");
    const std::optional<std::uint32_t> item = capture_id(query, "item");
    std::vector<Found> found;
    std::vector<NameInCode> names;
    ts_query_cursor_exec(cursor_.get(), query, ts_tree_root_node(tree));
    TSQueryMatch match;
    // `match.captures` points into the cursor's own storage and holds only until the next match,
    // so what is needed later is copied out as strings and `TSNode` values.
    while (ts_query_cursor_next_match(cursor_.get(), &match)) {
      Found one;
      std::optional<TSNode> item_node;
      std::optional<TSNode> in_code_node;
      for (std::uint16_t i = 0; i < match.capture_count; ++i) {
        const TSQueryCapture& capture = match.captures[i];
        // One node may carry two captures, as in `(field_identifier) @name @kind`. They arrive as
        // separate entries, so each branch sets only its own field. For `void A::f() {}` the name
        // is the inner "f", while the kind comes from the `qualified_identifier` around it.
        if (capture.index == name || capture.index == after_macro) {
          one.name = text_of(text, capture.node);
          one.after_macro = capture.index == after_macro;
        } else if (capture.index == kind) {
          one.kind = ts_node_type(capture.node);
        } else if (capture.index == item) {
          item_node = capture.node;
        } else if (capture.index == in_code) {
          in_code_node = capture.node;
        }
      }
      // Both the type and the start are read from the item, so a match without one is reported and
      // skipped before it is dereferenced.
      if (!item_node) {
        ADD_FAILURE() << "a match without its item";
        continue;
      }
      one.item = ts_node_type(*item_node);
      one.item_start = ts_node_start_byte(*item_node);
      // The query captured the name itself, so the match is one finished declaration. All matches
      // of the reference end here.
      if (!in_code_node) {
        found.push_back(one);
        continue;
      }
      // The vector is reused between matches; it is emptied so that the loop below sees the names
      // of this match alone.
      names.clear();
      // The search may add no name, one or several. Each becomes a `Found` of its own with the
      // same item and start, and a match without names leaves nothing behind.
      find_names_in_code(*item_node, *in_code_node, tree_cursor_.on(*in_code_node), names);
      for (const NameInCode& in_code_name : names) {
        one.name = text_of(text, in_code_name.name);
        one.after_macro = in_code_name.after_macro;
        // Assigned for each name, even when there is no kind, because `one` is reused: otherwise a
        // name would inherit the kind of the one before it. The empty string is also what the
        // reference side has when nothing is captured as `kind`.
        one.kind = in_code_name.kind ? ts_node_type(*in_code_name.kind) : "";
        found.push_back(one);
      }
    }
    return found;
  }

  // What the C++ query and the code find, after checking it is what the
  // reference finds.
  std::vector<Found> names_of(std::string_view text) {
    // The tree lives only for this call. That is enough, since `Found` holds copied strings and
    // numbers and no nodes.
    TreePtr tree = parse_text(parser_.get(), text);
    if (!tree) {
      // The fatal ASSERT macros return without a value and so cannot stand in a function that
      // returns a vector; the failure is recorded and an empty list handed back.
      ADD_FAILURE() << "no tree";
      return {};
    }
    std::vector<Found> found = matched(text, tree.get(), query_.get());
    // The comparison is part of every call, so a test that drops the returned list has still
    // checked the text. The text is printed because the mismatch alone does not show what was
    // parsed.
    EXPECT_EQ(found, matched(text, tree.get(), reference_.get())) << text;
    return found;
  }

  // Must stay the first member: members are initialised in the order of their declaration, and the
  // parser and both queries are made from the grammar.
  const TSLanguage* grammar_;
  ParserPtr parser_;
  QueryPtr reference_;
  QueryPtr query_;
  // Shared by both queries. Executing a query restarts the cursor, which works because `matched`
  // reads one query's matches to the end before the other begins.
  QueryCursorPtr cursor_;
  TreeCursor tree_cursor_;
};

// A declaration of the table below: its type, name, macro rule and kind node.
struct Named {
  std::string item;
  std::string name;
  bool after_macro = false;
  std::string kind;
  bool operator==(const Named&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Named& named) {
  return out << named.item << " " << named.name << (named.after_macro ? " (after macro)" : "") << " [" << named.kind
             << "]";
}

// `names` lists the declarations in the order the matches come, which is part of what is tested:
// class T stands before its members, and in `typedef struct S { int x; } S;` the struct's S stands
// before the typedef's.
struct ShapeCase {
  const char* what;
  const char* text;
  std::vector<Named> names;
};

const std::vector<ShapeCase>& shape_cases() {
  // Many rows exist for what they leave out, because the code has to share the reference's limits
  // as well. `char **A::names() {}` gives nothing since two pointers admit only a plain
  // identifier; `w::a::b::C::deep` is nested one level deeper than the patterns go;
  // `a::B::get<int>` has its template arguments below the first level; `struct Fwd;` has no body.
  // A search that found more names would fail here just like one that found fewer.
  static const std::vector<ShapeCase> cases = {
      {"plain, pointer and reference returns", "int f(int a) { return a; }\nchar *g() { return 0; }\nT &h() {}\n",
       {{"function_definition", "f", true, ""},
        {"function_definition", "g", true, ""},
        {"function_definition", "h", true, ""}}},
      {"two pointers, and a function returning a pointer to a function",
       "char **argv_of(int n) {}\nint (*handler_for(int sig))(int) { return 0; }\n",
       {{"function_definition", "argv_of", true, ""}, {"function_definition", "handler_for", true, ""}}},
      {"only an identifier under two pointers or a parenthesised pointer",
       "char **A::names() {}\nint (*A::handler(int s))(int) { return 0; }\n", {}},
      {"members, destructors, operators in a class",
       "class T {\n  int size() const { return 0; }\n  ~T() {}\n  bool operator==(const T&) const { return true; }\n"
       "  T *self() { return this; }\n  T &ref() { return *this; }\n};\n",
       {{"class_specifier", "T", false, ""},
        {"function_definition", "size", false, "field_identifier"},
        {"function_definition", "~T", false, "destructor_name"},
        {"function_definition", "operator==", false, ""},
        {"function_definition", "self", false, "field_identifier"},
        {"function_definition", "ref", false, "field_identifier"}}},
      {"qualified names up to three levels, not four",
       "void A::f() {}\nA::~A() {}\nT& A::operator=(const T&) {}\nvoid ns::A::g() {}\nvoid a::b::C::h() {}\n"
       "void w::a::b::C::deep() {}\nT *A::p() {}\nconst T &A::r() const {}\n",
       {{"function_definition", "f", false, "qualified_identifier"},
        {"function_definition", "~A", false, "qualified_identifier"},
        {"function_definition", "operator=", false, "qualified_identifier"},
        {"function_definition", "g", false, "qualified_identifier"},
        {"function_definition", "h", false, "qualified_identifier"},
        {"function_definition", "p", false, "qualified_identifier"},
        {"function_definition", "r", false, "qualified_identifier"}}},
      {"template specialisations, qualified at the first level only",
       "template <> void show<int>(int) {}\ntemplate <> void A::get<int>() {}\ntemplate <> void a::B::get<int>() {}\n",
       {{"function_definition", "show", false, ""}, {"function_definition", "get", false, "qualified_identifier"}}},
      {"a macro before the name", "static int ATTR name(void) { return 1; }\nMACRO(x) void after(int a) {}\n",
       {{"function_definition", "name", true, ""}, {"function_definition", "after", true, ""}}},
      {"nested: a class in a function", "void outer() {\n  struct L { void inner() {} };\n}\n",
       {{"function_definition", "outer", true, ""},
        {"struct_specifier", "L", false, ""},
        {"function_definition", "inner", false, "field_identifier"}}},
      {"no parameter list: not a function", "int x[3] = {1};\nauto l = [](int a) { return a; };\n", {}},
      {"classes and structs: with a body only, qualified or not, not specialised",
       "struct list { struct list *next; };\nclass DB::Writer { int w; };\nstruct Fwd;\nstruct a::b::Deep { int d; };\n"
       "template <> struct Box<int> { int v; };\n",
       {{"struct_specifier", "list", false, ""}, {"class_specifier", "Writer", false, ""}}},
      {"typedefs: plain, pointer, array, function, pointer to function, several at once, of a struct",
       "typedef unsigned long size_type;\ntypedef struct node *node_ptr;\ntypedef int row[4];\n"
       "typedef void callback(int);\ntypedef int (*handler)(int);\ntypedef int A, *B, C[2];\n"
       "typedef struct S { int x; } S;\ntypedef int bool;\ntypedef int **twice;\n",
       {{"type_definition", "size_type", false, ""},
        {"type_definition", "node_ptr", false, ""},
        {"type_definition", "row", false, ""},
        {"type_definition", "callback", false, ""},
        {"type_definition", "handler", false, ""},
        {"type_definition", "A", false, ""},
        {"type_definition", "B", false, ""},
        {"type_definition", "C", false, ""},
        {"struct_specifier", "S", false, ""},
        {"type_definition", "S", false, ""},
        {"type_definition", "bool", false, ""}}},
  };
  // Built on the first call and then shared, so a reference can be returned to both tests that
  // walk the table.
  return cases;
}

TEST_F(NamesInCodeTest, FindsTheNameOfEveryShape) {
  for (const ShapeCase& c : shape_cases()) {
    SCOPED_TRACE(c.what);
    std::vector<Named> named;
    // Three results meet here: `names_of` compares the two queries with each other, and the
    // expected list then checks them against names written by hand. Without it, both could be
    // wrong in the same way and still agree.
    for (const Found& found : names_of(c.text)) named.push_back({found.item, found.name, found.after_macro, found.kind});
    EXPECT_EQ(named, c.names);
  }
}

// Error recovery puts ERROR nodes anywhere in a declaration; with one byte
// gone at each place in turn, the two must still agree.
TEST_F(NamesInCodeTest, AgreesWithTheReferenceOnBrokenText) {
  for (const ShapeCase& c : shape_cases()) {
    const std::string text = c.text;
    // Each shape is parsed once for every byte it holds. No expected names are given, because only
    // agreement matters: a cut may well change or remove a declaration, as long as both sides see
    // the same.
    for (std::size_t i = 0; i < text.size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + ", byte " + std::to_string(i) + " gone");
      // The result is dropped because the check happens inside the call. At the last byte `i + 1`
      // equals the size, which `substr` accepts and answers with an empty string.
      names_of(text.substr(0, i) + text.substr(i + 1));
    }
  }
}

TEST_F(NamesInCodeTest, AgreesWithTheReferenceOnThisRepositorysSources) {
  // Counted to keep the test from passing without having compared anything, as it would if the
  // folders held no matching files; the floors at the end turn that into a failure.
  std::size_t files = 0;
  std::size_t names = 0;
  for (const char* folder : {"src", "tests", "bench"}) {
    // The root comes from a macro set when the test is built, so the sources have to be at that
    // place when it runs. A folder that is not there makes the iterator throw, which fails the
    // test.
    const std::filesystem::path root = std::filesystem::path(BREVLO_SOURCE_DIR) / folder;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string extension = entry.path().extension().string();
      // A folder can end in ".h" too, so the extension alone is not enough.
      if (!entry.is_regular_file() || (extension != ".cc" && extension != ".h")) continue;
      // Binary mode keeps the bytes as they are on disk, carriage returns included, on platforms
      // where text mode would translate them.
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses around the first argument are needed: without them the line would
      // declare a function named `text` instead of a string.
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      SCOPED_TRACE(entry.path().string());
      names += names_of(text).size();
      ++files;
    }
  }
  // Enough C++ to have met most shapes: this repository's own.
  EXPECT_GT(files, 100u);
  EXPECT_GT(names, 1000u);
}

}  // namespace
}  // namespace brevlo
