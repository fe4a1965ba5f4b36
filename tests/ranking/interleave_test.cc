#include "ranking/interleave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ranking_tree.h"

namespace brevlo {
namespace {

using testing::RankingTree;
using testing::TreeFile;

// Declarations with scores set by hand: "path:name=score".
struct Scored {
  std::string path;
  std::vector<std::pair<std::string, double>> declarations;
  bool generated = false;
};

std::string run_steps(const std::vector<Scored>& table, const std::vector<std::string>& steps) {
  std::vector<TreeFile> files;
  for (const Scored& file : table) {
    TreeFile tree_file{.path = file.path, .declares = {}, .uses = {}, .generated = file.generated};
    for (const auto& [name, score] : file.declarations) tree_file.declares.push_back(name);
    files.push_back(tree_file);
  }
  const RankingTree tree(files);
  const NameGraph graph = build_name_graph(tree.files, tree.records, nullptr);
  DeclarationScores declarations;
  std::vector<double> weights;
  std::vector<double> rank;
  for (std::size_t f = 0; f < table.size(); ++f) {
    weights.push_back(table[f].generated ? 1.0 / 32 : 1);
    declarations.scores.emplace_back();
    declarations.sorted.emplace_back();
    declarations.name_index.emplace_back();
    double file_rank = 0;
    for (std::uint32_t s = 0; s < table[f].declarations.size(); ++s) {
      declarations.scores[f].push_back(table[f].declarations[s].second);
      declarations.sorted[f].push_back(s);  // the table lists them best first
      declarations.name_index[f].push_back(graph.index_of(name_id(table[f].declarations[s].first)));
      file_rank += table[f].declarations[s].second;
    }
    rank.push_back(file_rank);
  }
  declarations.repeat_share.assign(graph.ids.size(), 1.0 / 2);
  Interleave interleave(tree.files, weights, rank, declarations, graph.ids.size(), nullptr);
  for (const std::string& step : steps) {
    if (step == "heads") interleave.take_directory_heads();
    if (step == "rest") interleave.take_rest();
    if (step == "rounds of b") interleave.take_rounds({1}, 2);
    if (step == "one of each") interleave.take_one_each({2, 0});
  }
  std::string text;
  for (const SymbolRef& ref : interleave.take_order()) {
    text += (text.empty() ? "" : " ") + tree.files[ref.file].path + ":" + tree.files[ref.file].symbols[ref.symbol].name;
  }
  return text;
}

TEST(Interleave, StepsTakeWhereTheOthersLeft) {
  const std::vector<Scored> tree = {
      {"src/a.ts", {{"alpha", 8}, {"beta", 7}, {"gamma", 6}}},
      {"lib/b.ts", {{"delta", 2.5}, {"epsilon", 1}}},
      {"gen/c.ts", {{"zeta", 100}}, true},
  };
  struct Case {
    const char* what;
    std::vector<std::string> steps;
    std::string order;
  } cases[] = {
      // One from each directory of hand-written code first, by rank; then
      // the best left, a file's second discounted; generated code last.
      {"heads and the rest", {"heads", "rest"},
       "src/a.ts:alpha lib/b.ts:delta src/a.ts:beta src/a.ts:gamma lib/b.ts:epsilon gen/c.ts:zeta"},
      // gamma's third place in its file and second in its directory bring it
      // below delta.
      {"the rest alone", {"rest"},
       "src/a.ts:alpha src/a.ts:beta lib/b.ts:delta src/a.ts:gamma lib/b.ts:epsilon gen/c.ts:zeta"},
      {"rounds first", {"rounds of b", "heads", "rest"},
       "lib/b.ts:delta lib/b.ts:epsilon src/a.ts:alpha src/a.ts:beta src/a.ts:gamma gen/c.ts:zeta"},
      {"one of each first, generated too", {"one of each", "heads", "rest"},
       "gen/c.ts:zeta src/a.ts:alpha src/a.ts:beta lib/b.ts:delta src/a.ts:gamma lib/b.ts:epsilon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(run_steps(tree, c.steps), c.order);
  }
}

// A name already taken from one file waits behind its other file's names.
TEST(Interleave, ANameTakenWaitsBehindItsFilesOtherNames) {
  const std::vector<Scored> tree = {
      {"a/x.ts", {{"render", 10}}},
      {"b/y.ts", {{"render", 9}, {"layout", 5}}},
  };
  EXPECT_EQ(run_steps(tree, {"rest"}), "a/x.ts:render b/y.ts:layout b/y.ts:render");
}

// Of 34 directories, the 32 of highest rank give a head before any gives a
// second; the other two wait behind the large one's declarations.
TEST(Interleave, HeadsOfThirtyTwoDirectoriesAtMost) {
  // "dNN/x.ts:smallNN", its path and its name.
  const auto small = [](int d) {
    std::string number = std::to_string(d);
    if (number.size() < 2) number.insert(number.begin(), '0');
    std::string path = "d";
    path += number;
    path += "/x.ts";
    std::string name = "small";
    name += number;
    return std::pair{path, name};
  };
  std::vector<Scored> tree = {{"big/a.ts", {{"first", 100}, {"second", 90}, {"third", 80}}}};
  for (int d = 0; d < 33; ++d) tree.push_back({small(d).first, {{small(d).second, 1}}});
  std::string order = "big/a.ts:first";
  const auto add = [&](int d) {
    order += ' ';
    order += small(d).first;
    order += ':';
    order += small(d).second;
  };
  for (int d = 0; d < 31; ++d) add(d);
  order += " big/a.ts:second big/a.ts:third";
  add(31);
  add(32);
  EXPECT_EQ(run_steps(tree, {"heads", "rest"}), order);
}

}  // namespace
}  // namespace brevlo
