#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "context_map/context_map_json.h"
#include "indexer/build_context_map.h"
#include "support/map_outline.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using testing::outline;

constexpr std::uint64_t kEverything = std::uint64_t{1} << 62;

Result<FittedMap> focused(const std::string& root, std::uint64_t budget, Focus focus, unsigned threads = 1) {
  return build_context_map(root, budget, RankingRequest{.ranking = Ranking::References, .focus = std::move(focus)},
                           IndexOptions{.threads = threads});
}

std::string focused_outline(const std::string& root, std::uint64_t budget, Focus focus) {
  Result<FittedMap> fitted = focused(root, budget, std::move(focus));
  EXPECT_TRUE(fitted.ok()) << (fitted.ok() ? "" : fitted.error().message);
  if (!fitted.ok()) return "";
  EXPECT_EQ(fitted->stats.output_bytes, serialized_size(fitted->map));
  EXPECT_LE(fitted->stats.output_bytes, fitted->stats.effective_cap_bytes);
  return outline(fitted->map);
}

std::vector<std::string> map_paths(const ContextMap& map) {
  std::vector<std::string> paths;
  for (const FileEntry& file : map.files) paths.push_back(file.path);
  return paths;
}

// A tree where the whole tree's favourites are large modules that many
// files use, and the file being worked on calls two small ones.
void write_task_tree(const testing::TempTree& tree) {
  for (const char* module : {"core/schema", "core/registry", "core/events"}) {
    std::string text;
    for (int i = 0; i < 12; ++i) {
      text += "export function " + std::string(module).substr(5) + "Part" + std::to_string(i) +
              "(input: string): string { return input; }\n";
    }
    tree.write(std::string(module) + ".ts", text);
  }
  for (int i = 0; i < 10; ++i) {
    tree.write("app/page" + std::to_string(i) + ".ts",
               "schemaPart0('a'); registryPart1('b'); eventsPart2('c');\nexport function page" +
                   std::to_string(i) + "() {}\n");
  }
  tree.write("lib/slugify.ts", "export function slugifyTitle(title: string): string { return title; }\n");
  tree.write("lib/clock.ts", "export function currentMillis(): number { return 0; }\n");
  tree.write("lib/only_for_editor.ts", "export function caretColumn(line: string): number { return 0; }\n");
  tree.write("app/editor.ts",
             "export class Editor {\n  save() { return slugifyTitle(currentMillis() + ''); }\n"
             "  caret(line: string) { return caretColumn(line); }\n}\n");
}

// The focus file's outline first, then the two small modules it calls and
// the one only it uses, before any of the tree's large favourites.
TEST(FocusedMap, WhatTheFocusFileCallsComesFirst) {
  testing::TempTree tree;
  write_task_tree(tree);
  const std::string map = focused_outline(tree.root(), kEverything, Focus{.paths = {"app/editor.ts"}});
  const std::string start = "app/editor.ts:Editor,caret,save|";
  ASSERT_EQ(map.substr(0, start.size()), start);
  const std::size_t modules = map.find("core/");
  for (const char* called : {"lib/slugify.ts:slugifyTitle", "lib/clock.ts:currentMillis",
                             "lib/only_for_editor.ts:caretColumn"}) {
    SCOPED_TRACE(called);
    ASSERT_NE(map.find(called), std::string::npos);
    EXPECT_LT(map.find(called), modules);
  }
}

// A small map without a focus holds the tree's favourites; with the focus
// it holds the focus file and every module it calls, among them the one that
// nothing else uses.
TEST(FocusedMap, WhatTheFocusFileCallsFillsASmallMap) {
  testing::TempTree tree;
  write_task_tree(tree);
  const std::uint64_t budget = 250;
  const std::vector<std::string> needed = {"app/editor.ts", "lib/only_for_editor.ts", "lib/slugify.ts",
                                           "lib/clock.ts"};
  const auto count_needed = [&](const ContextMap& map) {
    const std::vector<std::string> paths = map_paths(map);
    return std::count_if(needed.begin(), needed.end(), [&](const std::string& path) {
      return std::find(paths.begin(), paths.end(), path) != paths.end();
    });
  };
  Result<FittedMap> plain = build_context_map(tree.root(), budget, RankingRequest{.ranking = Ranking::References},
                                              IndexOptions{.threads = 1});
  ASSERT_TRUE(plain.ok());
  Result<FittedMap> with_focus = focused(tree.root(), budget, Focus{.paths = {"app/editor.ts"}});
  ASSERT_TRUE(with_focus.ok());
  EXPECT_EQ(count_needed(with_focus->map), 4) << outline(with_focus->map);
  EXPECT_LT(count_needed(plain->map), 4) << outline(plain->map);
}

// Files that use what the focus file declares rise as well: its tests.
TEST(FocusedMap, FilesUsingTheFocusFileRise) {
  testing::TempTree tree;
  write_task_tree(tree);
  tree.write("lib/parse_flags.ts", "export function parseFlags(args: string[]): string[] { return args; }\n");
  tree.write("test/parse_flags.test.ts", "export function checksParseFlags() { parseFlags(['-v']); }\n");
  const std::string map = focused_outline(tree.root(), 120, Focus{.paths = {"lib/parse_flags.ts"}});
  ASSERT_NE(map.find("test/parse_flags.test.ts:checksParseFlags"), std::string::npos) << map;
  EXPECT_LT(map.find("test/parse_flags.test.ts"), map.find("core/")) << map;
}

// A test and the file it tests change together even when they share no
// name: the other comes right after the focus file's outline, before the
// files that share names with it. A subject that more than a few files
// could be the test of ("index") links none.
TEST(FocusedMap, ATestAndTheFileItTestsComeNext) {
  testing::TempTree tree;
  write_task_tree(tree);
  tree.write("lib/ranges.ts", "export function rangeOf(a: number, b: number) { return [a, b]; }\n");
  tree.write("test/ranges.spec.ts", "export function checksSpans() { schemaPart3('x'); }\n");
  tree.write("pkg/widget.py", "def draw_widget():\n    pass\n");
  tree.write("tests/test_widget.py", "def test_draws():\n    assert True\n");
  tree.write("lib/index.ts", "export function indexEntry() { registryPart4('y'); }\n");
  for (const char* place : {"a", "b", "c", "d", "e"}) {
    tree.write(std::string("test/") + place + "/index.spec.ts",
               std::string("export function checksIndex_") + place + "() {}\n");
  }
  struct Case {
    const char* focus;
    const char* next;  // the file right after the focus file; "" for another than a test of it
  } cases[] = {
      {"test/ranges.spec.ts", "lib/ranges.ts"},
      {"lib/ranges.ts", "test/ranges.spec.ts"},
      {"pkg/widget.py", "tests/test_widget.py"},
      {"tests/test_widget.py", "pkg/widget.py"},
      {"lib/index.ts", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    const std::string map = focused_outline(tree.root(), kEverything, Focus{.paths = {c.focus}});
    ASSERT_EQ(map.substr(0, std::string(c.focus).size() + 1), std::string(c.focus) + ":");
    const std::size_t second = map.find('|') + 1;
    const std::string next = map.substr(second, map.find(':', second) - second);
    if (*c.next != '\0') {
      EXPECT_EQ(next, c.next) << map;
    } else {
      EXPECT_EQ(next.find("index.spec"), std::string::npos) << map;
    }
  }
}

// Files beside the focus file whose names start with the same word are
// parts of one thing and come with it, though they share no name: the other
// `iterate-` files, `_fields.py` beside `fields.py`. A word that more than a
// few files beside it start with (`use-`) or that is shorter than three
// characters (`io`) links none.
TEST(FocusedMap, FilesNamedAlikeBesideTheFocusComeNear) {
  testing::TempTree tree;
  write_task_tree(tree);
  tree.write("src/iterate-buffered-values.ts", "export function iterateBuffered() {}\n");
  tree.write("src/iterate-each-value.ts", "export function iterateEach() {}\n");
  tree.write("src/iterate-latest-value.ts", "export function iterateLatest() {}\n");
  tree.write("src/other/iterate-deep.ts", "export function iterateDeep() {}\n");
  tree.write("pkg/fields.py", "def make_field():\n    pass\n");
  tree.write("pkg/_fields.py", "def _field_info():\n    pass\n");
  for (const char* hook : {"use-a", "use-b", "use-c", "use-d", "use-e", "use-f"}) {
    tree.write(std::string("hooks/") + hook + ".ts", std::string("export function ") + hook[4] + "Hook() {}\n");
  }
  tree.write("net/io-read.ts", "export function ioRead() {}\n");
  tree.write("net/io-write.ts", "export function ioWrite() {}\n");
  struct Case {
    const char* focus;
    std::vector<std::string> near;  // the files between the focus file and the tree's favourites
  } cases[] = {
      {"src/iterate-buffered-values.ts", {"src/iterate-each-value.ts", "src/iterate-latest-value.ts"}},
      {"pkg/fields.py", {"pkg/_fields.py"}},
      {"pkg/_fields.py", {"pkg/fields.py"}},
      {"hooks/use-a.ts", {}},
      {"net/io-read.ts", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    Result<FittedMap> fitted = focused(tree.root(), kEverything, Focus{.paths = {c.focus}});
    ASSERT_TRUE(fitted.ok());
    std::vector<std::string> paths = map_paths(fitted->map);
    ASSERT_FALSE(paths.empty());
    EXPECT_EQ(paths.front(), c.focus);
    const auto favourites = std::find_if(paths.begin(), paths.end(),
                                         [](const std::string& path) { return path.starts_with("core/"); });
    std::vector<std::string> near(paths.begin() + 1, favourites);
    std::erase_if(near, [](const std::string& path) { return path.starts_with("core/"); });
    std::sort(near.begin(), near.end());
    EXPECT_EQ(near, c.near) << outline(fitted->map);
  }
}

// Mentions: a declaration named by them and a file named like them come
// first, whatever case or separators the agent wrote them in.
TEST(FocusedMap, MentionsOfADeclarationAndAFile) {
  testing::TempTree tree;
  write_task_tree(tree);
  tree.write("lib/retry_policy.ts", "export function backoffDelay(n: number): number { return n; }\n");
  struct Case {
    const char* what;
    std::vector<std::string> mentions;
    std::string first;
  } cases[] = {
      {"a declared name", {"caretColumn"}, "lib/only_for_editor.ts:caretColumn"},
      {"a file's name in another case", {"RetryPolicy"}, "lib/retry_policy.ts:backoffDelay"},
      {"a file's name with its separators", {"retry_policy"}, "lib/retry_policy.ts:backoffDelay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string map = focused_outline(tree.root(), 60, Focus{.mentions = c.mentions});
    EXPECT_EQ(map, c.first);
  }
}

// The focus outline is short: at most eight declarations, each signature
// at most 80 bytes, however large the focus file.
TEST(FocusedMap, TheFocusOutlineIsCompact) {
  testing::TempTree tree;
  std::string big = "export class Big {\n";
  for (int i = 0; i < 40; ++i) {
    big += "  method" + std::to_string(i) + "(" + std::string(150, 'a') + ": number) { return helperName(); }\n";
  }
  big += "}\n";
  tree.write("src/big.ts", big);
  tree.write("src/helper.ts", "export function helperName() { return 1; }\n");
  Result<FittedMap> fitted = focused(tree.root(), kEverything, Focus{.paths = {"src/big.ts"}});
  ASSERT_TRUE(fitted.ok());
  ASSERT_EQ(fitted->map.files.size(), 2u);
  EXPECT_EQ(fitted->map.files[0].path, "src/big.ts");
  EXPECT_EQ(fitted->map.files[1].path, "src/helper.ts");
  for (const SymbolEntry& symbol : fitted->map.files[0].symbols) {
    ASSERT_TRUE(symbol.signature);
    EXPECT_LE(symbol.signature->size(), 80u) << symbol.name;
  }
  // Room for eight of the focus file's declarations and the helper: the
  // helper comes right after the eighth.
  ContextMap eight = fitted->map;
  eight.files[0].symbols.resize(8);
  const std::uint64_t budget = (serialized_size(eight) + 3) / 4;
  Result<FittedMap> small = focused(tree.root(), budget, Focus{.paths = {"src/big.ts"}});
  ASSERT_TRUE(small.ok());
  EXPECT_EQ(small->map, eight);
}

// A directory focuses on every mapped file below it; a file the walk leaves
// out, or a directory holding none, on the nearest directory above that
// holds some; the root on everything.
TEST(FocusedMap, FocusPathsThatAreDirectoriesOrNotMapped) {
  testing::TempTree tree;
  write_task_tree(tree);
  tree.write(".ignore", "lib/generated/\n");
  tree.write("lib/generated/table.ts", "export function tableRow() {}\n");
  tree.write("lib/README.md", "slugifyTitle\n");
  tree.write("lib/assets/logo.svg", "<svg/>\n");
  const std::string lib = focused_outline(tree.root(), kEverything, Focus{.paths = {"lib"}});
  struct Case {
    const char* what;
    std::string path;
  } cases[] = {
      {"a file that is not source", "lib/README.md"},
      {"an ignored file", "lib/generated/table.ts"},
      {"a directory without source", "lib/assets"},
      {"the directory itself, with a slash", "lib/"},
      {"absolute", tree.path("lib")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(focused_outline(tree.root(), kEverything, Focus{.paths = {c.path}}), lib);
  }
  EXPECT_EQ(lib.substr(0, 4), "lib/") << lib;
  EXPECT_EQ(lib.find("tableRow"), std::string::npos);
}

// A focus path that does not exist or lies outside the root is refused,
// never taken as an empty focus.
TEST(FocusedMap, MissingOrOutsidePathsAreRefused) {
  testing::TempTree tree;
  write_task_tree(tree);
  tree.write("elsewhere/x.ts", "export function x1() {}\n");
  const std::string root = tree.path("app");
  struct Case {
    const char* what;
    std::string path;
    std::string message;
  } cases[] = {
      {"missing", "nothing.ts", "focus path not found: nothing.ts"},
      {"missing below a file", "editor.ts/x", "focus path cannot be resolved: editor.ts/x"},
      {"outside by ..", "../lib/clock.ts", "focus path is outside the mapped directory " + root + ": ../lib/clock.ts"},
      {"outside, absolute", tree.path("elsewhere/x.ts"),
       "focus path is outside the mapped directory " + root + ": " + tree.path("elsewhere/x.ts")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<FittedMap> fitted = focused(root, kEverything, Focus{.paths = {"editor.ts", c.path}});
    ASSERT_FALSE(fitted.ok());
    EXPECT_EQ(fitted.error().message, c.message);
    EXPECT_EQ(fitted.error().kind, ErrorKind::Refused);
  }
}

// No focus and no mentions: the references ranking's own map.
TEST(FocusedMap, AnEmptyFocusIsTheUnfocusedMap) {
  testing::TempTree tree;
  write_task_tree(tree);
  Result<FittedMap> plain = build_context_map(tree.root(), 300, RankingRequest{.ranking = Ranking::References});
  ASSERT_TRUE(plain.ok());
  EXPECT_EQ(focused_outline(tree.root(), 300, Focus{}), outline(plain->map));
  EXPECT_EQ(focused_outline(tree.root(), 300, Focus{.mentions = {"noSuchName"}}), outline(plain->map));
}

TEST(FocusedMap, SameMapForEveryThreadCount) {
  testing::TempTree tree;
  write_task_tree(tree);
  const Focus focus{.paths = {"app/editor.ts", "core"}, .mentions = {"registryPart3"}};
  Result<FittedMap> one = focused(tree.root(), 400, focus, 1);
  ASSERT_TRUE(one.ok());
  const std::string first = *serialize_context_map(one->map);
  for (unsigned threads : {2u, 3u, 8u}) {
    SCOPED_TRACE(threads);
    Result<FittedMap> other = focused(tree.root(), 400, focus, threads);
    ASSERT_TRUE(other.ok());
    EXPECT_EQ(*serialize_context_map(other->map), first);
  }
}

}  // namespace
}  // namespace brevlo
