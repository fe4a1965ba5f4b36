/*
 * Pins down the weight a file gets from its path and its recorded flags, how priors change that
 * weight, and where the line for hand-written files runs. The first test checks single paths, the
 * second whole trees with priors applied, and the third the boundary itself.
 */
#include "ranking/file_priors.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/ranking_tree.h"

namespace brevlo {
namespace {

using testing::RankingTree;

TEST(AuthorshipWeight, GeneratedMinifiedAndBuildOutput) {
  // The rows hold references to these three objects, so they must be declared before the table and
  // live as long as it does.
  const FileUses plain;
  FileUses generated;
  generated.generated = true;
  FileUses minified;
  minified.minified = true;
  struct Case {
    const char* path;
    const FileUses& uses;
    double weight;
  } cases[] = {
      {"src/app.ts", plain, 1.0},
      {"src/app.ts", generated, 1.0 / 32},
      {"src/app.ts", minified, 1.0 / 32},
      {"src/generated/api.ts", plain, 1.0 / 32},
      {"third_party/x/y.py", plain, 1.0 / 32},
      {"web/node_modules/x/index.js", plain, 1.0 / 32},
      {"public/app.min.js", plain, 1.0 / 32},
      {"proto/msg_pb2.py", plain, 1.0 / 32},
      {"dist/index.js", plain, 1.0 / 2},
      {"packages/x/build/index.js", plain, 1.0 / 2},
      {"src/distance.ts", plain, 1.0},
      {"generated.ts", plain, 1.0},  // a file name, not a directory
      {"ext/node/polyfills/deps/minimatch.js", plain, 1.0 / 32},
      {"external/zlib/inflate.c", plain, 1.0 / 32},
      {"cli/tsc/dts/lib.dom.d.ts", plain, 1.0 / 32},
      {"src/lib.rs", plain, 1.0},
      {"types/lib.ts", plain, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Exact comparison of doubles works because the expected weights, 1, 1/2 and 1/32, are powers
    // of two.
    EXPECT_EQ(authorship_weight(c.path, c.uses), c.weight);
  }
}

TEST(FileWeights, AuthorshipTimesWeightPriors) {
  const RankingTree tree({{"src/app.ts", {"app"}, {}},
                          {"vendor/lib.ts", {"lib"}, {}},
                          {"gen.ts", {"gen"}, {}, true},
                          {"vendor/main.ts", {}, {"app"}}});
  struct Case {
    const char* what;
    std::vector<FilePrior> priors;
    std::vector<double> weights;
  } cases[] = {
      // A file that declares nothing is weighed by its text alone.
      {"no priors", {}, {1, 1.0 / 32, 1.0 / 32, 1}},
      {"a weight prior multiplies",
       {{FilePrior::Kind::Weight, {0.5, 2, 1, 0.25}}},
       {0.5, 1.0 / 16, 1.0 / 32, 0.25}},
      {"two weight priors multiply both",
       {{FilePrior::Kind::Weight, {0.5, 1, 1, 1}}, {FilePrior::Kind::Weight, {0.5, 1, 1, 1}}},
       {0.25, 1.0 / 32, 1.0 / 32, 1}},
      {"a near-focus prior weighs nothing", {{FilePrior::Kind::NearFocus, {0, 1, 1, 1}}}, {1, 1.0 / 32, 1.0 / 32, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(file_weights(tree.records, tree.files.size(), c.priors), c.weights);
  }
}

// The boundary value itself falls on the generated side: a weight equal to kGenerated is already
// not hand-written, while kBuildOutput still is.
TEST(HandWritten, GeneratedWeightIsTheLine) {
  EXPECT_TRUE(hand_written(1));
  EXPECT_TRUE(hand_written(kBuildOutput));
  EXPECT_FALSE(hand_written(kGenerated));
  EXPECT_FALSE(hand_written(kGenerated / 2));
}

}  // namespace
}  // namespace brevlo
