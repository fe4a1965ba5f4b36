// The names of C++ function definitions, found in code in their declarators,
// against the pattern that found them as a query before: the same nodes, the
// same kinds, the same macro rule, on the shapes a declarator takes, on text
// broken at every byte, and on every C++ file of this repository.
#include "languages/declarator_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "languages/language.h"
#include "languages/tree_sitter_handles.h"

namespace brevlo {
namespace {

// The reference: every shape as one pattern of nested alternatives.
constexpr std::string_view kReferencePattern =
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
    "  ]) @item\n";

// Captures the declarator of a function definition whatever its type, and leaves the shape to
// find_declarator_names(). It has a single capture, which in_code() relies on when it reads
// captures[0].
constexpr std::string_view kDefinitions = "(function_definition declarator: (_) @declarator)";

// A name as both sides give it: its text, whether the macro rule applies,
// and the type of the node that gives its kind ("" for a function).
struct Found {
  std::string name;
  // Set for each bare identifier, as the name.after_macro capture is. Plain "int f(int a)" has it
  // too, so it says that the macro rule applies to the name, not that a macro was seen.
  bool after_macro = false;
  // Also empty for an operator or a template function without a qualifier: operator== inside class
  // T has "", while A::operator= has qualified_identifier.
  std::string kind;
  bool operator==(const Found&) const = default;
};

// GoogleTest prints a Found through this when two lists differ; without it, the message would show
// raw bytes.
std::ostream& operator<<(std::ostream& out, const Found& found) {
  return out << found.name << (found.after_macro ? " (after macro)" : "") << " [" << found.kind << "]";
}

// The node holds byte offsets, not text, so the text passed in must be the one its tree was parsed
// from. With another, the range would cover the wrong bytes or start past the end, where substr
// throws.
std::string text_of(std::string_view text, TSNode node) {
  const std::uint32_t start = ts_node_start_byte(node);
  return std::string(text.substr(start, ts_node_end_byte(node) - start));
}

// Runs both ways of finding names over one tree. by_reference() takes them straight from the
// pattern's captures, while in_code() queries only for declarators and has each one searched in
// code. Tests call names_of(), which compares the two on each call, so a test gets that check even
// if it ignores the result.
class DeclaratorNamesTest : public ::testing::Test {
 protected:
  DeclaratorNamesTest()
      : grammar_(grammar_for_language(Language::Cpp)),
        parser_(new_parser(grammar_)),
        reference_(compile_query(grammar_, kReferencePattern)),
        definitions_(compile_query(grammar_, kDefinitions)),
        cursor_(ts_query_cursor_new()) {}

  std::vector<Found> by_reference(std::string_view text, TSTree* tree) {
    // Captures in a match carry numeric ids, so the ids of the three names are looked up once,
    // before the loop.
    const std::optional<std::uint32_t> name = capture_id(reference_.get(), "name");
    const std::optional<std::uint32_t> after_macro = capture_id(reference_.get(), "name.after_macro");
    const std::optional<std::uint32_t> kind = capture_id(reference_.get(), "kind");
    std::vector<Found> found;
    ts_query_cursor_exec(cursor_.get(), reference_.get(), ts_tree_root_node(tree));
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor_.get(), &match)) {
      // Starts empty for each match, so a name without a kind capture keeps "" and does not
      // inherit the kind of the match before.
      Found one;
      // A match also carries the item capture for the whole definition, which neither branch
      // takes. One node can come twice: for size() in a class, the field_identifier is both name
      // and kind. For A::f, the kind is the qualified_identifier around the name.
      for (std::uint16_t i = 0; i < match.capture_count; ++i) {
        const TSQueryCapture& capture = match.captures[i];
        if (capture.index == name || capture.index == after_macro) {
          one.name = text_of(text, capture.node);
          one.after_macro = capture.index == after_macro;
        } else if (capture.index == kind) {
          one.kind = ts_node_type(capture.node);
        }
      }
      found.push_back(one);
    }
    return found;
  }

  // Shares cursor_ with by_reference(). Executing a query restarts the cursor, so one search has
  // to finish before the other begins; names_of() keeps to this by storing this result first.
  std::vector<Found> in_code(std::string_view text, TSTree* tree) {
    std::vector<Found> found;
    std::vector<DeclaratorName> names;
    ts_query_cursor_exec(cursor_.get(), definitions_.get(), ts_tree_root_node(tree));
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor_.get(), &match)) {
      // Emptied for each definition, so names from the one before are not counted twice.
      names.clear();
      find_declarator_names(tree_cursor_.on(match.captures[0].node), names);
      for (const DeclaratorName& name : names) {
        // The kind is optional here, and its absence becomes "", the same value by_reference()
        // leaves when nothing was captured.
        found.push_back({text_of(text, name.name), name.after_macro, name.kind ? ts_node_type(*name.kind) : ""});
      }
    }
    return found;
  }

  // The names found in code, after checking they are the reference's.
  std::vector<Found> names_of(std::string_view text) {
    // Both searches read this one tree. They copy text and type names into strings, so the
    // returned list stays valid after the tree is freed on return.
    TreePtr tree = parse_text(parser_.get(), text);
    if (!tree) {
      // ADD_FAILURE and not an ASSERT, because the fatal macros return without a value and this
      // method has to return a list.
      ADD_FAILURE() << "no tree";
      return {};
    }
    std::vector<Found> found = in_code(text, tree.get());
    // Order and repeats count in this comparison. It is not fatal, so a loop over many texts goes
    // on after a mismatch.
    EXPECT_EQ(found, by_reference(text, tree.get())) << text;
    return found;
  }

  // Must stay declared before the parser and the queries: members are initialised in declaration
  // order, and those three are built from it.
  const TSLanguage* grammar_;
  ParserPtr parser_;
  QueryPtr reference_;
  QueryPtr definitions_;
  QueryCursorPtr cursor_;
  TreeCursor tree_cursor_;
};

struct ShapeCase {
  const char* what;
  const char* text;
  std::vector<Found> names;
};

// Used by the shape test and by the broken-text test, so a shape added here is also tried with
// each of its bytes removed.
const std::vector<ShapeCase>& shape_cases() {
  // Some names are left out on purpose of the rules. w::a::b::C::deep has four qualifiers, and the
  // pattern nests three. Under two pointers only a bare identifier counts, so argv_of is found and
  // A::names is not. A template name is taken below one qualifier: A::get<int> is found,
  // a::B::get<int> is not.
  static const std::vector<ShapeCase> cases = {
      {"plain, pointer and reference returns", "int f(int a) { return a; }\nchar *g() { return 0; }\nT &h() {}\n",
       {{"f", true, ""}, {"g", true, ""}, {"h", true, ""}}},
      {"two pointers, and a function returning a pointer to a function",
       "char **argv_of(int n) {}\nint (*handler_for(int sig))(int) { return 0; }\n",
       {{"argv_of", true, ""}, {"handler_for", true, ""}}},
      {"only an identifier under two pointers or a parenthesised pointer",
       "char **A::names() {}\nint (*A::handler(int s))(int) { return 0; }\n", {}},
      {"members, destructors, operators in a class",
       "class T {\n  int size() const { return 0; }\n  ~T() {}\n  bool operator==(const T&) const { return true; }\n"
       "  T *self() { return this; }\n  T &ref() { return *this; }\n};\n",
       {{"size", false, "field_identifier"},
        {"~T", false, "destructor_name"},
        {"operator==", false, ""},
        {"self", false, "field_identifier"},
        {"ref", false, "field_identifier"}}},
      {"qualified names up to three levels, not four",
       "void A::f() {}\nA::~A() {}\nT& A::operator=(const T&) {}\nvoid ns::A::g() {}\nvoid a::b::C::h() {}\n"
       "void w::a::b::C::deep() {}\nT *A::p() {}\nconst T &A::r() const {}\n",
       {{"f", false, "qualified_identifier"},
        {"~A", false, "qualified_identifier"},
        {"operator=", false, "qualified_identifier"},
        {"g", false, "qualified_identifier"},
        {"h", false, "qualified_identifier"},
        {"p", false, "qualified_identifier"},
        {"r", false, "qualified_identifier"}}},
      {"template specialisations, qualified at the first level only",
       "template <> void show<int>(int) {}\ntemplate <> void A::get<int>() {}\ntemplate <> void a::B::get<int>() {}\n",
       {{"show", false, ""}, {"get", false, "qualified_identifier"}}},
      {"a macro before the name", "static int ATTR name(void) { return 1; }\nMACRO(x) void after(int a) {}\n",
       {{"name", true, ""}, {"after", true, ""}}},
      {"nested: a class in a function", "void outer() {\n  struct L { void inner() {} };\n}\n",
       {{"outer", true, ""}, {"inner", false, "field_identifier"}}},
      {"no parameter list: not a function", "int x[3] = {1};\nauto l = [](int a) { return a; };\n", {}},
  };
  return cases;
}

// names_of() shows only that the two sides agree. The table says what both must find, so a mistake
// they share still fails.
TEST_F(DeclaratorNamesTest, FindsTheNameOfEveryShape) {
  for (const ShapeCase& c : shape_cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(names_of(c.text), c.names);
  }
}

// Error recovery puts ERROR nodes anywhere in a declarator; with one byte
// gone at each place in turn, the two must still agree.
TEST_F(DeclaratorNamesTest, AgreesWithTheReferenceOnBrokenText) {
  for (const ShapeCase& c : shape_cases()) {
    const std::string text = c.text;
    // In "int f(int a)", losing byte 3 joins the return type to the name, and losing byte 5 takes
    // the opening parenthesis, and with it the parameter list.
    for (std::size_t i = 0; i < text.size(); ++i) {
      SCOPED_TRACE(std::string(c.what) + ", byte " + std::to_string(i) + " gone");
      // The names are dropped because broken text has no listed answer; the comparison inside
      // names_of() is the check.
      names_of(text.substr(0, i) + text.substr(i + 1));
    }
  }
}

TEST_F(DeclaratorNamesTest, AgreesWithTheReferenceOnThisRepositorysSources) {
  std::size_t files = 0;
  // Counted apart from the files, since two sides that both found nothing would agree on every
  // file.
  std::size_t names = 0;
  for (const char* folder : {"src", "tests", "bench"}) {
    const std::filesystem::path root = std::filesystem::path(BREVLO_SOURCE_DIR) / folder;
    // The iterator throws if a folder is missing, so the test fails rather than passing on fewer
    // sources.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string extension = entry.path().extension().string();
      if (!entry.is_regular_file() || (extension != ".cc" && extension != ".h")) continue;
      std::ifstream in(entry.path(), std::ios::binary);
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
