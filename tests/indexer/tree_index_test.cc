// The index the navigation tools read, made from a run's records without
// parsing: declarations by name and rank, users and declarers of a name, and
// the search of find_symbol.
#include "indexer/tree_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexer/symbol_search.h"

namespace brevlo {
namespace {

SymbolEntry entry(std::string name, SymbolKind kind, std::uint64_t line) {
  return SymbolEntry{.name = std::move(name), .kind = kind, .line = line, .signature = std::nullopt};
}

// Names go in as the ids name_id makes, the same ids that files_declaring and declared_name are
// asked with below. A name listed twice counts once; kept lines and the generated flag stay at
// their defaults.
FileUses uses_of(std::initializer_list<std::string_view> names) {
  FileUses uses;
  for (std::string_view name : names) uses.names.push_back(name_id(name));
  keep_distinct(uses.names);
  return uses;
}

// lib/index.py declares Index and Index.add; lib/store.go Store.Add; app.ts
// uses add and Index a lot; cli.rs uses Store; tests/test_index.py declares
// nothing and uses add.
IndexedTree sample_tree() {
  IndexedTree tree;
  // files, extents and uses go together by position: extents[f] and uses[f] belong to files[f],
  // and extents[f][s] to its symbol s. A file added here needs an entry in both of the others.
  tree.files = {
      FileEntry{"lib/index.py", {entry("Index", SymbolKind::Class, 1), entry("add", SymbolKind::Function, 3)}},
      FileEntry{"lib/store.go", {entry("Add", SymbolKind::Method, 7), entry("Store", SymbolKind::Class, 2)}},
      FileEntry{"app.ts", {entry("addAll", SymbolKind::Function, 1), entry("padding", SymbolKind::Function, 9)}},
      FileEntry{"cli.rs", {entry("main", SymbolKind::Function, 1)}},
  };
  tree.extents = {
      {{5, ""}, {4, "Index"}},
      {{9, "Store"}, {4, ""}},
      {{3, ""}, {9, ""}},
      {{2, ""}},
  };
  tree.uses = {uses_of({"Index", "add"}), uses_of({"Store", "Add"}), uses_of({"add", "Index", "addAll"}),
               uses_of({"Store", "main"})};
  // Files without declarations are numbered after those with them: the four entries in files take
  // 0 to 3, so tests/test_index.py is file 4. other_uses and other_paths are matched by position
  // too.
  tree.other_uses = {uses_of({"add", "Index"})};
  tree.other_paths = {"tests/test_index.py"};
  return tree;
}

std::string paths(const TreeIndex& index, const std::vector<std::uint32_t>& files) {
  std::string out;
  for (std::uint32_t f : files) out += index.path(f) + " ";
  return out;
}

TEST(TreeIndex, FilesNamesUsersAndDeclarers) {
  const TreeIndex index("/r", sample_tree());
  ASSERT_EQ(index.file_count(), 5u);
  EXPECT_EQ(index.path(4), "tests/test_index.py");
  EXPECT_EQ(index.file_at("cli.rs"), std::optional<std::uint32_t>(3));
  EXPECT_EQ(index.file_at("cli"), std::nullopt);
  // Lookup is by the exact name: neither Add in lib/store.go nor addAll in app.ts counts as add,
  // and the prefix ad finds nothing.
  EXPECT_EQ(index.named("add").size(), 1u);
  EXPECT_EQ(index.named("ad").size(), 0u);
  // lib/store.go is left out since it uses Add, which is another name by its case. The files come
  // in index order.
  EXPECT_EQ(paths(index, index.files_using("add")), "lib/index.py app.ts tests/test_index.py ");
  EXPECT_EQ(paths(index, index.files_using("Store")), "lib/store.go cli.rs ");
  // A name nobody declares is searched for in every file's uses.
  EXPECT_EQ(paths(index, index.files_using("addAll")), "app.ts ");
  EXPECT_EQ(paths(index, index.files_using("nothing")), "");
  EXPECT_EQ(paths(index, index.files_declaring(name_id("Index"))), "lib/index.py ");
  EXPECT_EQ(index.declared_name(name_id("Store")), std::optional<std::string_view>("Store"));
  EXPECT_EQ(index.declared_name(name_id("undeclared")), std::nullopt);
  // Every declaration is ranked once; a file's rank is its best.
  std::vector<std::uint32_t> ranks;
  // File 4 has no symbols, so the loop ends before it; the others hold 2 + 2 + 2 + 1 = 7
  // declarations.
  for (std::uint32_t f = 0; f < 4; ++f) {
    for (std::uint32_t s = 0; s < index.symbols(f).size(); ++s) ranks.push_back(index.rank(SymbolRef{f, s}));
  }
  std::sort(ranks.begin(), ranks.end());
  // Sorted, the ranks must be 0 to 6 with no gap and no tie; which declaration has which rank is
  // left open here.
  EXPECT_EQ(ranks, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(index.file_rank(0), std::min(index.rank(SymbolRef{0, 0}), index.rank(SymbolRef{0, 1})));
  // With no declaration to take a rank from, the test file still gets one, past the worst
  // declaration's 6.
  EXPECT_GT(index.file_rank(4), 6u);
}

TEST(TreeIndex, DigestTellsRunsThatGaveTheSameFromOthers) {
  const std::uint64_t digest = tree_digest("/r", sample_tree());
  EXPECT_EQ(TreeIndex("/r", sample_tree()).digest(), digest);
  EXPECT_NE(tree_digest("/other", sample_tree()), digest);
  // Each change is made to a fresh sample, so the comparisons below test one change at a time.
  const auto changed = [](auto change) {
    IndexedTree tree = sample_tree();
    change(tree);
    return tree_digest("/r", tree);
  };
  EXPECT_NE(changed([](IndexedTree& t) { t.files[0].symbols[1].line = 4; }), digest);
  EXPECT_NE(changed([](IndexedTree& t) { t.files[1].symbols[0].signature = "func Add()"; }), digest);
  EXPECT_NE(changed([](IndexedTree& t) { t.extents[0][1].last_line = 5; }), digest);
  EXPECT_NE(changed([](IndexedTree& t) { t.extents[1][0].container = "Cart"; }), digest);
  EXPECT_NE(changed([](IndexedTree& t) { t.uses[3] = uses_of({"main"}); }), digest);
  EXPECT_NE(changed([](IndexedTree& t) { t.other_paths[0] = "tests/test_other.py"; }), digest);
  EXPECT_NE(changed([](IndexedTree& t) { t.other_uses[0].generated = true; }), digest);
  // Kept lines of the same names, and lines moved with the names unchanged.
  const auto keep_lines = [](IndexedTree& t, std::uint32_t line) {
    // There is one more start than names: the two names of lib/index.py get starts 0, 1, 2 over
    // two lines, one kept line each.
    std::vector<std::uint32_t> starts(t.uses[0].names.size() + 1);
    for (std::size_t i = 0; i < starts.size(); ++i) starts[i] = static_cast<std::uint32_t>(i);
    t.uses[0].lines = NameLines::from_lines(starts, std::vector<std::uint32_t>(t.uses[0].names.size(), line),
                                            std::vector<LineStart>{LineStart{}});
  };
  const std::uint64_t kept = changed([&](IndexedTree& t) { keep_lines(t, 1); });
  EXPECT_NE(kept, digest);
  // Compared with kept, not with the plain digest, which would differ by having lines at all even
  // if their numbers were ignored.
  EXPECT_NE(changed([&](IndexedTree& t) { keep_lines(t, 2); }), kept);
}

TEST(FindSymbols, MatchesByNameMemberKindLanguageAndPath) {
  const TreeIndex index("/r", sample_tree());
  const auto found = [&index](SymbolQuery query) {
    std::string out;
    for (const SymbolMatch& match : find_symbols(index, query)) {
      const SymbolEntry& symbol = index.symbols(match.declaration.file)[match.declaration.symbol];
      out += index.path(match.declaration.file) + ":" + symbol.name + ":" + std::string(name_match_text(match.match)) +
             " ";
    }
    return out;
  };
  // An exact match comes before one ignoring case, then a prefix, then a substring. A prefix must
  // agree in case: a is a prefix of add but only a substring of Add. A qualified container matches
  // by its last part, as pkg::Index::add finds add in the container Index. A path is a file or a
  // whole directory, so li does not take in lib.
  const struct {
    const char* what;
    SymbolQuery query;
    std::string expected;
  } rows[] = {
      {"exact, same letters, prefix, substring", {.text = "add"},
       "lib/index.py:add:exact lib/store.go:Add:exact ignoring case app.ts:addAll:prefix app.ts:padding:substring "},
      {"substrings ignore case", {.text = "DDI"}, "app.ts:padding:substring "},
      {"a member by its container, either separator", {.text = "Store.Add"}, "lib/store.go:Add:exact "},
      {"a member by a qualified container", {.text = "pkg::Index::add"}, "lib/index.py:add:exact "},
      {"no such container", {.text = "Cart.Add"}, ""},
      {"a kind", {.text = "add", .kind = SymbolKind::Method}, "lib/store.go:Add:exact ignoring case "},
      {"languages", {.text = "add", .languages = LanguageSelection::named("typescript")},
       "app.ts:addAll:prefix app.ts:padding:substring "},
      {"a directory", {.text = "a", .path = "lib"}, "lib/index.py:add:prefix lib/store.go:Add:substring "},
      {"a file", {.text = "Store", .path = "lib/store.go"}, "lib/store.go:Store:exact "},
      {"a path that is a prefix of another's name only", {.text = "add", .path = "li"}, ""},
      {"an empty member", {.text = "Store."}, ""},
      {"nothing", {.text = ""}, ""},
  };
  for (const auto& row : rows) EXPECT_EQ(found(row.query), row.expected) << row.what;
}

// Namesakes share their name's uses: the declaration in the file the rest of
// the tree uses more comes first, whatever the paths say, whichever file the
// walk gave first, and whether or not that file uses the name itself; build
// output comes after code written by hand, however much it is used.
TEST(FindSymbols, NamesakesTheTreeUsesMoreFirst) {
  for (const bool used_first : {false, true}) {
    IndexedTree tree;
    FileEntry unused{"a/unused.py", {entry("run", SymbolKind::Function, 4)}};
    FileEntry used{"z/used.py", {entry("Zed", SymbolKind::Class, 1), entry("run", SymbolKind::Function, 9)}};
    FileEntry built{"build/gen.py", {entry("Gen", SymbolKind::Class, 1), entry("run", SymbolKind::Function, 2)}};
    // Files, extents and uses are swapped together so that each entry stays with its file;
    // build/gen.py is third both times.
    tree.files = used_first ? std::vector{used, unused, built} : std::vector{unused, used, built};
    const std::vector<SymbolExtent> used_extents{{8, ""}, {9, "Zed"}};
    const std::vector<SymbolExtent> unused_extents{{4, ""}};
    tree.extents = used_first ? std::vector{used_extents, unused_extents} : std::vector{unused_extents, used_extents};
    tree.extents.push_back({{3, ""}, {3, ""}});
    const FileUses runs_itself = uses_of({"run"});
    tree.uses = used_first ? std::vector{runs_itself, uses_of({})} : std::vector{uses_of({}), runs_itself};
    tree.uses.push_back(uses_of({}));
    tree.other_paths = {"m1.py", "m2.py", "m3.py"};
    // Zed and Gen are each used by three files, so build/gen.py does not come last for lack of
    // use. a/unused.py declares only run, so no other name can bring it uses.
    tree.other_uses = {uses_of({"Zed", "run", "Gen"}), uses_of({"Zed", "run", "Gen"}), uses_of({"Zed", "Gen"})};
    const TreeIndex index("/r", std::move(tree));
    std::string order;
    for (const SymbolMatch& match : find_symbols(index, SymbolQuery{.text = "run"})) {
      order += index.path(match.declaration.file) + " ";
    }
    EXPECT_EQ(order, "z/used.py a/unused.py build/gen.py ") << used_first;
    ASSERT_EQ(index.named("run").size(), 3u);
    EXPECT_EQ(index.path(index.named("run")[0].declaration.file), "z/used.py") << used_first;
  }
}

// Among namesakes written by hand, the one the most files using the name
// can mean comes first, before the one in the file the tree uses most; the
// tools' default declaration is the same.
TEST(FindSymbols, NamesakesMostFilesCanMeanFirst) {
  IndexedTree tree;
  tree.files = {
      FileEntry{"core/engine.ts", {entry("render", SymbolKind::Function, 3), entry("Tick", SymbolKind::Class, 1)}},
      FileEntry{"ui/widget.ts", {entry("Widget", SymbolKind::Class, 1), entry("render", SymbolKind::Method, 2)}},
  };
  tree.extents = {{{3, ""}, {9, ""}}, {{5, ""}, {2, "Widget"}}};
  tree.uses = {uses_of({}), uses_of({})};
  // ui/button.ts and app/page.ts are the two files that use render: one sits in the directory of
  // ui/widget.ts, the other uses Widget as well. The three others use Tick, which makes
  // core/engine.ts the more used file.
  tree.other_paths = {"ui/button.ts", "app/page.ts", "m1.ts", "m2.ts", "m3.ts"};
  tree.other_uses = {uses_of({"render"}), uses_of({"render", "Widget"}), uses_of({"Tick"}), uses_of({"Tick"}),
                     uses_of({"Tick"})};
  const TreeIndex index("/r", std::move(tree));
  // The index's own order puts the more used file first, so the opposite order expected below must
  // come from reach.
  ASSERT_EQ(index.path(index.named("render")[0].declaration.file), "core/engine.ts");
  std::string order;
  for (const SymbolMatch& match : find_symbols(index, SymbolQuery{.text = "render"})) {
    order += index.path(match.declaration.file) + " ";
  }
  EXPECT_EQ(order, "ui/widget.ts core/engine.ts ");
  std::string named;
  for (SymbolRef declaration : declarations_named(index, "render")) named += index.path(declaration.file) + " ";
  EXPECT_EQ(named, order);
  const std::map<std::uint32_t, std::uint32_t> reach = namesake_reach(index, "render");
  // Both users of render count for the method in ui/widget.ts and none for core/engine.ts, which
  // is why the search turns the index's order round.
  EXPECT_EQ(reach.at(*index.file_at("ui/widget.ts")), 2u);
  EXPECT_EQ(reach.at(*index.file_at("core/engine.ts")), 0u);
  // Widget is declared once, so there are no namesakes to choose between.
  EXPECT_TRUE(namesake_reach(index, "Widget").empty());
}

}  // namespace
}  // namespace brevlo
