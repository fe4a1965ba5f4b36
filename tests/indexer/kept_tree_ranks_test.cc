// Tree ranks kept with a watched tree: every map made with them is the map a
// run without them makes, and they are ranked again exactly when the tree or
// the files a run reads change.
#include "indexer/kept_tree_ranks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "discovery/root.h"
#include "discovery/tree_watch.h"
#include "indexer/build_context_map.h"
#include "indexer/index_files.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using testing::TempTree;

// The files use each other's names across directories, so the ranking by references has links to
// rank: parser.ts and build.go call tokenize from lexer.ts, and main.ts declares nothing but calls
// into both printer.ts and parser.ts.
void write_tree(const TempTree& tree) {
  tree.write("src/parser.ts", "export function parseLine(text: string) { return tokenize(text); }\n");
  tree.write("src/lexer.ts", "export function tokenize(text: string) { return [text]; }\n");
  tree.write("src/printer.ts", "export function printTree(tree: string) { return tree; }\n");
  tree.write("src/main.ts", "printTree(parseLine('x'));\n");
  tree.write("test/parser.test.ts", "export function parsesOne() { parseLine('1'); }\n");
  tree.write("tools/build.go", "package tools\n\nfunc BuildAll() { tokenize() }\n\nfunc ParseLine() {}\n");
}

// One watch and one set of kept ranks live through all the steps, so a step's expectation depends
// on those before it; reordering or inserting a step can change which ones rank again.
TEST(KeptTreeRanks, EveryMapEqualsOneRankedAfreshAndChangesRankAgain) {
  TempTree tree;
  write_tree(tree);
  const std::string root = *resolve_root(tree.root());
  // The watch covers every language, so the same one also serves the later steps that select
  // fewer.
  TreeWatch watch(root, {}, recognised_files(LanguageSelection::all()));
  KeptTreeRanks kept;

  struct Step {
    const char* name;
    std::function<void(const TempTree&)> edit;
    Ranking ranking;
    Focus focus;
    std::uint64_t budget;
    LanguageSelection languages;
    std::uint64_t largest_file_bytes;
    // Compared with the step before, not with the first one.
    bool ranks_again;  // whether the step ranks the tree rather than use the kept ranks
  };
  const auto none = [](const TempTree&) {};
  const LanguageSelection all = LanguageSelection::all();
  const std::uint64_t any_size = UINT64_MAX;
  // The first step ranks because nothing is kept yet. The next six change only focus, budget or
  // ranking, none of which may cost a new ranking. The Declarations step must neither count as a
  // keep nor drop the ranks, since the step after it expects to reuse them.
  const Step steps[] = {
      {"cold, focus on the parser", none, Ranking::References, Focus{.paths = {"src/parser.ts"}}, 200, all, any_size,
       true},
      {"another focus", none, Ranking::References, Focus{.paths = {"src/printer.ts"}}, 200, all, any_size, false},
      {"a focus on a directory, another budget", none, Ranking::References, Focus{.paths = {"src"}}, 90, all, any_size,
       false},
      {"mentions", none, Ranking::References, Focus{.mentions = {"tokenize"}}, 200, all, any_size, false},
      {"no focus", none, Ranking::References, Focus{}, 200, all, any_size, false},
      {"declarations leave the ranks alone", none, Ranking::Declarations, Focus{}, 200, all, any_size, false},
      {"focus again", none, Ranking::References, Focus{.paths = {"src/lexer.ts"}}, 200, all, any_size, false},
      {"a file gains a function",
       [](const TempTree& t) {
         // Grows the file from 58 to 89 bytes, so the later limit of 60 leaves it out along with
         // parser.ts at 67, while printer.ts at 57 stays in.
         t.write("src/lexer.ts",
                 "export function tokenize(text: string) { return [text]; }\nexport function peekToken() {}\n");
       },
       Ranking::References, Focus{.paths = {"src/lexer.ts"}}, 200, all, any_size, true},
      {"a new focus after the edit", none, Ranking::References, Focus{.paths = {"src/main.ts"}}, 200, all, any_size,
       false},
      {"fewer languages", none, Ranking::References, Focus{.paths = {"src/main.ts"}}, 200,
       LanguageSelection::first_languages() , any_size, true},
      {"a smaller largest file", none, Ranking::References, Focus{.paths = {"src/main.ts"}}, 200,
       LanguageSelection::first_languages(), 60, true},
      {"a file removed", [](const TempTree& t) { std::filesystem::remove(t.path("src/printer.ts")); },
       Ranking::References, Focus{.paths = {"src/parser.ts"}}, 200, all, any_size, true},
      {"a file added", [](const TempTree& t) { t.write("src/printer.ts", "export function printAll() {}\n"); },
       Ranking::References, Focus{.paths = {"src/parser.ts"}}, 200, all, any_size, true},
      {"unchanged once more", none, Ranking::References, Focus{.paths = {"test/parser.test.ts"}}, 200, all,
       any_size, false},
  };
  // Running total of rankings expected so far: 1 after the cold step, 2 after the function is
  // gained, and 6 at the end.
  std::uint64_t keeps = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // The edit comes before both runs, so they read the same tree and a rank left over from before
    // it would show as a difference.
    step.edit(tree);
    const RankingRequest request{.ranking = step.ranking, .focus = step.focus};
    IndexOptions options{.threads = 1, .tree = &watch, .ranks = &kept, .largest_file_bytes = step.largest_file_bytes};
    Result<FittedMap> warm = build_context_map(root, step.budget, request, options, step.languages);
    // The reference run gets neither the watch nor the kept ranks, but the same limit, languages
    // and budget.
    Result<FittedMap> fresh = build_context_map(
        root, step.budget, request, IndexOptions{.threads = 1, .largest_file_bytes = step.largest_file_bytes},
        step.languages);
    ASSERT_TRUE(warm.ok() && fresh.ok());
    EXPECT_EQ(warm->map, fresh->map);
    // Two empty maps would also compare equal and prove nothing.
    EXPECT_FALSE(warm->map.files.empty());
    if (step.ranks_again) ++keeps;
    // Checked after each step, so both a missed ranking and a needless one fail under the name of
    // the step that caused it.
    EXPECT_EQ(kept.keeps(), keeps);
  }
}

// Without the kernel's events the tree may have changed between any two
// runs: nothing is kept.
TEST(KeptTreeRanks, UnwatchedTreesRankEveryTime) {
  TempTree tree;
  write_tree(tree);
  const std::string root = *resolve_root(tree.root());
  TreeWatch watch(root, {}, recognised_files(LanguageSelection::all()), TreeWatch::Mode::Off);
  KeptTreeRanks kept;
  // Only the focus differs between the two runs, a change that reuses the ranks when the tree is
  // watched.
  for (const char* focus : {"src/parser.ts", "src/lexer.ts"}) {
    const RankingRequest request{.ranking = Ranking::References, .focus = Focus{.paths = {focus}}};
    ASSERT_TRUE(build_context_map(root, 200, request, IndexOptions{.tree = &watch, .ranks = &kept}).ok());
  }
  EXPECT_EQ(kept.keeps(), 0u);
}

}  // namespace
}  // namespace brevlo
