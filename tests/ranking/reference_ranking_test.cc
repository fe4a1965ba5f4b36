#include "ranking/reference_ranking.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "context_map/context_map_json.h"
#include "ranking/fit.h"
#include "ranking/pack.h"
#include "support/ranking_tree.h"

namespace brevlo {
namespace {

using testing::RankingTree;
using testing::TreeFile;

TEST(ShortenedSignature, CutsAtACharacterBoundary) {
  const std::string e_acute = "\xC3\xA9";
  const std::string ellipsis = "\xE2\x80\xA6";
  struct Case {
    const char* label;
    std::string signature;
    std::uint64_t max_bytes;
    std::string expected;
  } cases[] = {
      {"short enough", "fn f()", 10, "fn f()"},
      {"exactly the limit", "0123456789", 10, "0123456789"},
      {"one byte over", "0123456789a", 10, "0123456" + ellipsis},
      {"a two-byte character is not split", "012345" + e_acute + "89ab", 10, "012345" + ellipsis},
      {"a two-byte character that fits", "01234" + e_acute + "789ab", 10, "01234" + e_acute + ellipsis},
      {"escapes count as written", "\"\"\"\"\"\"", 10, "\"\"\"" + ellipsis},
      {"control bytes take six", std::string("a\x01") + "bcdefgh", 9, "a" + ellipsis},
      {"six each, exactly the limit", "\x01\x02", 12, "\x01\x02"},
      {"six each, one byte over", "\x01\x02", 11, "\x01" + ellipsis},
      {"no room but the ellipsis", "abcdef", 3, ellipsis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(shortened_signature(c.signature, c.max_bytes), c.expected);
  }
}

// A signature cut to the bytes the ranking reads shortens as the whole does,
// at either room, whatever characters and escapes lie around the cut.
TEST(ShortenedSignature, ReadsNoMoreThanItsFirstBytes) {
  const char* const pieces[] = {"a", "\xC3\xA9", "\xE6\x97\xA5", "\xF0\x9F\x98\x80", "\"", "\x01", "\n", "\xFF"};
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    std::string signature;
    const std::size_t length = random() % 400;
    // Mostly plain text, every other signature without escapes, which fills
    // the room byte for byte.
    const std::size_t kinds = round % 2 == 0 ? 4 : std::size(pieces);
    while (signature.size() < length) signature += random() % 4 == 0 ? pieces[random() % kinds] : "a";
    const std::string cut = signature.substr(0, kSignatureBytesRead);
    for (std::uint64_t room : {std::uint64_t{80}, kMaxSignatureBytes}) {
      ASSERT_EQ(shortened_signature(cut, room), shortened_signature(signature, room)) << signature;
    }
  }
}

// The declarations' names in ranking order, "path:name" each.
std::vector<std::string> ranked(const std::vector<FileEntry>& files, const SymbolOrder& order) {
  std::vector<std::string> names;
  for (const SymbolRef& ref : order) names.push_back(files[ref.file].path + ":" + files[ref.file].symbols[ref.symbol].name);
  return names;
}

const std::vector<TreeFile> kTree = {
    {"core/format.ts", {"formatDate", "pad"}, {}},
    {"core/parse.ts", {"parseBudget", "tokens"}, {"formatDate"}},
    {"app/main.ts", {"main"}, {"parseBudget", "formatDate"}},
    {"app/cli.ts", {"runCli"}, {"parseBudget", "formatDate", "main"}},
    {"gen/api.ts", {"apiCall", "formatDate"}, {"pad"}, true},
    {"extra/notes.ts", {"unrelatedThing"}, {}},
    {"tools/report.ts", {}, {"formatDate", "tokens"}},
};

// What a warm server keeps, the tree's ranks, ranks every focus as a ranking
// from scratch does.
TEST(RankByReferences, KeptTreeRanksRankAsAFreshRun) {
  const RankingTree kept_tree(kTree);
  const TreeRanks kept = rank_tree(kept_tree.files, kept_tree.records, {}, nullptr);
  const Focus focuses[] = {{}, {.paths = {"app/main.ts"}}, {.mentions = {"tokens"}},
                           {.paths = {"core"}, .mentions = {"runCli", "format"}}};
  for (const Focus& focus : focuses) {
    SCOPED_TRACE(focus.paths.empty() ? "no paths" : focus.paths.front());
    RankingTree fresh(kTree);
    RankingInput fresh_input{fresh.files, fresh.records};
    const SymbolOrder expected = rank_by_references(fresh_input, focus);
    RankingTree again(kTree);
    RankingInput again_input{again.files, again.records};
    EXPECT_EQ(ranked(again.files, rank_by_references(again_input, kept, focus)), ranked(fresh.files, expected));
    EXPECT_EQ(again.files, fresh.files);
  }
}

// Offered to the packing as it goes, the order ends once the map is full and
// gives the map of the whole order, at every cap from the empty map's to the
// whole tree's.
TEST(RankByReferences, OfferedToThePackingItEndsWhenTheMapIsFull) {
  const RankingTree whole(kTree);
  const TreeRanks ranks = rank_tree(whole.files, whole.records, {}, nullptr);
  const Focus focuses[] = {{}, {.paths = {"app/main.ts"}}, {.paths = {"core"}, .mentions = {"runCli", "format"}}};
  const std::uint64_t largest = serialized_size(ContextMap{"/w", whole.files});
  for (const Focus& focus : focuses) {
    std::size_t cut = 0;
    for (std::uint64_t budget = 0; budget * BYTES_PER_TOKEN <= largest + BYTES_PER_TOKEN; ++budget) {
      SCOPED_TRACE("budget " + std::to_string(budget));
      RankingTree fresh(kTree);
      RankingInput fresh_input{fresh.files, fresh.records};
      const SymbolOrder full_order = rank_by_references(fresh_input, ranks, focus);
      const FittedMap expected = fit_in_order("/w", fresh.files, full_order, 7, budget);

      RankingTree again(kTree);
      RankingInput again_input{again.files, again.records};
      MapRoom room = map_room("/w", budget);
      PackChoice choice(room.root, again.files, room.cap);
      const SymbolOrder order = rank_by_references(again_input, ranks, focus, &choice);
      ASSERT_LE(order.size(), full_order.size());
      ASSERT_TRUE(std::equal(order.begin(), order.end(), full_order.begin()));
      cut += order.size() < full_order.size() ? 1 : 0;
      const FittedMap fitted = fit_chosen(std::move(room), again.files, order, choice, 7, budget);
      ASSERT_EQ(fitted.map, expected.map);
      ASSERT_EQ(fitted.stats, expected.stats);
    }
    EXPECT_GT(cut, 0u);
  }
}

TEST(ReferenceScores, MoreUsedDeclarationsScoreHigher) {
  const RankingTree tree(kTree);
  const TreeRanks ranks = rank_tree(tree.files, tree.records, {}, nullptr);
  const std::vector<std::vector<double>> scores = reference_scores(tree.files, tree.records, {}, ranks, {});
  ASSERT_EQ(scores.size(), tree.files.size());
  const double format_date = scores[0][0];
  const double pad = scores[0][1];
  const double parse_budget = scores[1][0];
  const double tokens = scores[1][1];
  const double run_cli = scores[3][0];
  EXPECT_GT(format_date, parse_budget);  // five users against two
  EXPECT_GT(parse_budget, tokens);
  EXPECT_GT(tokens, run_cli);  // nobody uses runCli
  EXPECT_GT(format_date, scores[4][1]);  // the generated file's declaration of it
  EXPECT_GT(pad, 0);
  // A mention raises a name above those used more.
  const std::vector<std::vector<double>> mentioned =
      reference_scores(tree.files, tree.records, {}, ranks, Focus{.mentions = {"tokens"}});
  EXPECT_GT(mentioned[1][1], mentioned[0][0]);
}

TEST(RankByReferences, PriorsWeighAndNearTheFocus) {
  const Focus cli{.paths = {"app/cli.ts"}};
  const std::vector<double> none(7, 0.0);
  std::vector<double> notes = none;
  notes[5] = 1;
  struct Case {
    const char* what;
    Focus focus;
    std::vector<FilePrior> priors;
    std::string declaration;
    std::ptrdiff_t earliest, latest;  // its place in the order
  } cases[] = {
      {"no priors", {}, {}, "core/format.ts:formatDate", 0, 0},
      {"a weight prior holds a file back as generated",
       {},
       {{FilePrior::Kind::Weight, {1.0 / 32, 1, 1, 1, 1, 1, 1}}},
       "core/format.ts:formatDate",
       7, 7},
      // After the focus file and its three neighbours.
      {"a focus", cli, {}, "extra/notes.ts:unrelatedThing", 4, 8},
      {"a near-focus prior brings a file among those near the focus",
       cli,
       {{FilePrior::Kind::NearFocus, none}, {FilePrior::Kind::NearFocus, notes}},
       "extra/notes.ts:unrelatedThing",
       1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RankingTree tree(kTree);
    RankingInput input{tree.files, tree.records, c.priors};
    const std::vector<std::string> order = ranked(tree.files, rank_by_references(input, c.focus));
    const std::ptrdiff_t place = std::find(order.begin(), order.end(), c.declaration) - order.begin();
    EXPECT_GE(place, c.earliest);
    EXPECT_LE(place, c.latest);
  }
}

bool provides_unwrap(Language, std::string_view name) { return name == "unwrap"; }

// An option type of the project's declares `unwrap`, which every file calls
// on the language's own; the project's `Session` is used by two of them.
const std::vector<TreeFile> kProvidedTree = {
    {"opt/option.rs", {"unwrap"}, {}},
    {"src/session.rs", {"Session", "start"}, {"unwrap"}},
    {"src/server.rs", {"serve"}, {"Session", "unwrap", "start"}},
    {"src/client.rs", {"connect"}, {"Session", "unwrap"}},
    {"src/a.rs", {"alpha"}, {"unwrap", "connect"}},
    {"src/b.rs", {"beta"}, {"unwrap", "serve"}},
    {"src/c.rs", {"gamma"}, {"unwrap"}},
    {"opt/tests.rs", {}, {"unwrap"}},
};

TEST(ReferenceScores, ProvidedNamesCountOnlyWhereTheyCanMeanTheDeclaration) {
  const RankingTree tree(kProvidedTree);
  const auto unwrap_over_session = [&](ProvidedNames provided) {
    const TreeRanks ranks = rank_tree(tree.files, tree.records, {}, provided);
    const std::vector<std::vector<double>> scores = reference_scores(tree.files, tree.records, {}, ranks, {});
    return scores[0][0] / scores[1][0];
  };
  // Every call of unwrap counts for the project's declaration.
  EXPECT_GT(unwrap_over_session(nullptr), 1);
  // Only the one beside it does.
  EXPECT_LT(unwrap_over_session(provides_unwrap), 1);
}

TEST(RankByReferences, UnderAFocusItsUsersComeBeforeWhatItUses) {
  RankingTree tree({
      {"src/store.ts", {"Store", "openStore"}, {"encodeRecord", "decodeRecord"}},
      {"src/codec.ts", {"encodeRecord", "decodeRecord"}, {}},
      {"src/cache.ts", {"cacheLookup"}, {"openStore"}},
      {"app/main.ts", {"main"}, {"Store", "cacheLookup", "encodeRecord", "decodeRecord"}},
  });
  RankingInput input{tree.files, tree.records};
  const std::vector<std::string> order =
      ranked(tree.files, rank_by_references(input, Focus{.paths = {"src/store.ts"}}));
  const auto place = [&](const std::string& declaration) {
    return std::find(order.begin(), order.end(), declaration) - order.begin();
  };
  // The codec is used more and ranks higher, but the files using the store
  // come first among the files near it.
  const auto codec = std::min(place("src/codec.ts:encodeRecord"), place("src/codec.ts:decodeRecord"));
  EXPECT_LT(place("src/cache.ts:cacheLookup"), codec);
  EXPECT_LT(place("app/main.ts:main"), codec);
}

}  // namespace
}  // namespace brevlo
