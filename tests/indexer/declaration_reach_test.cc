// Which files can mean one of several declarations of a name, from the
// index's records alone (and a file's text where only it can tell).
#include "indexer/declaration_reach.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace brevlo {
namespace {

FileUses uses_of(std::initializer_list<std::string_view> names) {
  FileUses uses;
  for (std::string_view name : names) uses.names.push_back(name_id(name));
  keep_distinct(uses.names);
  return uses;
}

FileEntry declaring(std::string path, std::initializer_list<std::string_view> names) {
  FileEntry file{std::move(path), {}};
  std::uint64_t line = 1;
  for (std::string_view name : names) {
    file.symbols.push_back(SymbolEntry{.name = std::string(name), .kind = SymbolKind::Function, .line = line++,
                                       .signature = std::nullopt});
  }
  return file;
}

// A file using the name, and whether it reaches each of two declarers of it
// (none: only its text could tell).
struct ReachRow {
  const char* path;
  FileUses uses;
  std::optional<bool> first;
  std::optional<bool> second;
};

// The index of `tree` with the rows' files among its other files.
TreeIndex index_with(IndexedTree tree, std::span<const ReachRow> rows) {
  for (const ReachRow& row : rows) {
    tree.other_paths.push_back(row.path);
    tree.other_uses.push_back(row.uses);
  }
  return TreeIndex("/r", std::move(tree));
}

void expect_reaches(const TreeIndex& index, const DeclarationReach& first, const DeclarationReach& second,
                    std::span<const ReachRow> rows) {
  for (const ReachRow& row : rows) {
    const std::uint32_t file = *index.file_at(row.path);
    EXPECT_EQ(first.reaches(file), row.first) << row.path;
    EXPECT_EQ(second.reaches(file), row.second) << row.path;
  }
}

// `parse` is declared by pkg/parser.py, by tools/parser.py (a module of the
// same name) and by store/index.go, package store.
TEST(DeclarationReach, FilesThatCanMeanOneDeclaration) {
  IndexedTree tree;
  tree.files = {declaring("pkg/parser.py", {"parse", "Grammar"}), declaring("tools/parser.py", {"parse"}),
                declaring("store/index.go", {"parse", "OpenStore"})};
  tree.uses = {uses_of({}), uses_of({}), uses_of({})};
  // Whether each reaches pkg/parser.py, then store/index.go.
  const ReachRow rows[] = {
      {"pkg/sub/deep.py", uses_of({"parse"}), true, false},
      {"app/uses_grammar.py", uses_of({"parse", "Grammar"}), true, false},
      {"app/uses_grammar.go", uses_of({"parse", "Grammar"}), true, std::nullopt},
      {"app/imports_parser.py", uses_of({"parse", "parser"}), std::nullopt, false},
      {"app/qualifies.go", uses_of({"parse", "store"}), false, true},
      {"app/opens.rb", uses_of({"parse", "OpenStore"}), false, true},
      {"app/other.rb", uses_of({"parse"}), false, false},
  };
  const TreeIndex index = index_with(std::move(tree), rows);
  const DeclarationReach pkg(index, *index.file_at("pkg/parser.py"), "parse");
  const DeclarationReach store(index, *index.file_at("store/index.go"), "parse");
  expect_reaches(index, pkg, store, rows);
  EXPECT_EQ(pkg.reaches(*index.file_at("pkg/parser.py")), true);
  // `parser` names two modules declaring parse: only its directory tells.
  EXPECT_TRUE(pkg.mentions_module("from 'pkg/parser' import parse"));
  EXPECT_FALSE(pkg.mentions_module("import 'tools/parser'"));
  EXPECT_FALSE(pkg.mentions_module("pkg/parser in a sentence"));
  // A Go package is its directory.
  EXPECT_TRUE(store.mentions_module("import \"example.com/app/store\""));
  EXPECT_FALSE(store.mentions_module("import \"example.com/app/storage\""));
}

// A file that stands for its directory goes by the directory's name alone:
// `__init__` and `index` name every package, and Python code spells
// `__init__` in each `super().__init__()`.
TEST(DeclarationReach, PackageFilesGoByTheirDirectory) {
  IndexedTree tree;
  tree.files = {declaring("shapes/__init__.py", {"draw"}), declaring("ui/index.ts", {"draw"}),
                declaring("canvas/board.py", {"draw"})};
  tree.uses = {uses_of({}), uses_of({}), uses_of({})};
  // Whether each reaches shapes/__init__.py, then ui/index.ts.
  const ReachRow rows[] = {
      {"app/calls_super.py", uses_of({"draw", "__init__"}), std::nullopt, false},
      {"app/imports_shapes.py", uses_of({"draw", "shapes"}), true, false},
      {"app/page.ts", uses_of({"draw", "index"}), false, std::nullopt},
  };
  const TreeIndex index = index_with(std::move(tree), rows);
  const DeclarationReach shapes(index, *index.file_at("shapes/__init__.py"), "draw");
  const DeclarationReach ui(index, *index.file_at("ui/index.ts"), "draw");
  expect_reaches(index, shapes, ui, rows);
  EXPECT_TRUE(ui.mentions_module("import { draw } from '../ui'"));
  EXPECT_FALSE(ui.mentions_module("import { draw } from './index'"));
}

// What code can name a module by when other directories hold modules of
// the same name (every Django app has its models.py), and names only the
// declarer declares that tell nothing: one most of the tree uses, one the
// language provides, one a module goes by. Files of one directory are one
// module (a stub beside its source).
TEST(DeclarationReach, SharedModuleNamesAndCommonOwnNames) {
  IndexedTree tree;
  tree.files = {declaring("auth/models.py", {"delete", "AnonymousUser", "framework", "super", "context"}),
                declaring("orm/query.py", {"delete"})};
  tree.uses = {uses_of({}), uses_of({"framework"})};
  tree.other_paths = {"orm/models/__init__.py", "orm/query.pyi", "tmpl/context.py"};
  tree.other_uses = {uses_of({"framework"}), uses_of({}), uses_of({"framework"})};
  // Whether each reaches auth/models.py, then orm/query.py.
  const ReachRow rows[] = {
      {"views/a.py", uses_of({"delete", "models", "framework"}), std::nullopt, std::nullopt},
      {"views/b.py", uses_of({"delete", "models", "auth", "framework"}), true, std::nullopt},
      {"views/c.py", uses_of({"delete", "AnonymousUser"}), true, std::nullopt},
      {"views/d.py", uses_of({"delete", "query", "framework"}), std::nullopt, true},
      {"views/e.py", uses_of({"delete", "super"}), std::nullopt, std::nullopt},
      {"views/f.py", uses_of({"delete", "context"}), std::nullopt, std::nullopt},
  };
  const TreeIndex index = index_with(std::move(tree), rows);
  ASSERT_GT(index.users_of(name_id("framework")).size(), index.file_count() / 2);
  const DeclarationReach auth(index, *index.file_at("auth/models.py"), "delete");
  const DeclarationReach query(index, *index.file_at("orm/query.py"), "delete");
  expect_reaches(index, auth, query, rows);
}

// Files of one directory going by one module name are one module, not
// namesakes of another's: the files of a Go package both declaring `Close`
// are each named by the package's qualifier, which Go code spells without
// the directories holding it.
TEST(DeclarationReach, FilesOfOneDirectoryShareTheirModuleName) {
  IndexedTree tree;
  tree.files = {declaring("am/cluster/conn.go", {"Close"}), declaring("am/cluster/conn_test.go", {"Close"}),
                declaring("am/mem/mem.go", {"Close"})};
  tree.uses = {uses_of({}), uses_of({}), uses_of({})};
  // Whether each reaches am/cluster/conn.go, then am/mem/mem.go (none: only
  // an import's quoted path could tell).
  const ReachRow rows[] = {
      {"am/cmd/main.go", uses_of({"Close", "cluster"}), true, std::nullopt},
      {"am/cmd/serve.go", uses_of({"Close", "mem"}), std::nullopt, true},
      {"am/cluster/peer.go", uses_of({"Close"}), true, std::nullopt},
  };
  const TreeIndex index = index_with(std::move(tree), rows);
  const DeclarationReach conn(index, *index.file_at("am/cluster/conn.go"), "Close");
  const DeclarationReach mem(index, *index.file_at("am/mem/mem.go"), "Close");
  expect_reaches(index, conn, mem, rows);
  EXPECT_EQ(conn.users_reached(index.files_using("Close")), 2u);
  EXPECT_TRUE(conn.mentions_module("import \"example.com/lib/cluster\""));
}

// The users a namesake reaches by the index alone, for telling namesakes
// apart: the files below a declarer's directory count, except below the top
// of the tree, which every file is; files only a text could tell about do
// not count, nor the declarer itself.
TEST(DeclarationReach, UsersReachedCountWhatTheIndexTells) {
  IndexedTree tree;
  tree.files = {declaring("ui/widget.ts", {"render", "Widget"}), declaring("main.ts", {"render", "boot"}),
                declaring("core/widget.ts", {"render"})};
  tree.uses = {uses_of({"render"}), uses_of({"render"}), uses_of({})};
  tree.other_paths = {"ui/button.ts", "app/page.ts", "app/start.ts", "app/quoted.ts", "tools/gen.py"};
  tree.other_uses = {uses_of({"render"}), uses_of({"render", "Widget"}), uses_of({"render", "boot"}),
                     uses_of({"render"}), uses_of({"render", "Widget"})};
  const TreeIndex index("/r", std::move(tree));
  const std::vector<std::uint32_t> users = index.files_using("render");
  ASSERT_EQ(users.size(), 7u);
  const struct {
    const char* declarer;
    std::uint32_t reached;
  } rows[] = {
      // ui/button.ts below it; app/page.ts and tools/gen.py use Widget, which only it declares.
      {"ui/widget.ts", 3},
      // app/start.ts uses boot; below the top of the tree tells nothing.
      {"main.ts", 1},
      // Its module name is another's: only quoted paths could tell, which the index does not hold.
      {"core/widget.ts", 0},
  };
  for (const auto& row : rows) {
    const DeclarationReach reach(index, *index.file_at(row.declarer), "render");
    EXPECT_EQ(reach.users_reached(users), row.reached) << row.declarer;
  }
}

}  // namespace
}  // namespace brevlo
