/*
 * Feeds small commit tables to co_change_partners and compares the resulting partners and weights
 * with expected maps. Each row goes through the partners helper, which builds the history and the
 * mapped files, makes the call and turns the per-file weights into a map keyed by path. In the
 * expected figures a commit of n files gives 1/(n-1) to each other file, halved for every 500
 * commits of age, and the shares of several commits add up.
 */
#include "ranking/co_change.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "support/change_table.h"

namespace brevlo {
namespace {

using testing::Change;
using testing::files_at;
using testing::history_of;

// The partners by path with their weights; files of weight 0 left out.
std::map<std::string, double> partners(const std::vector<Change>& changes, const std::vector<std::string>& focus,
                                       const std::vector<std::string>& mapped) {
  const std::vector<FileEntry> files = files_at(mapped);
  const std::vector<double> weights = co_change_partners(history_of(changes), focus, files);
  EXPECT_EQ(weights.size(), files.size());
  std::map<std::string, double> found;
  // The size check above records a mismatch but does not stop, so the loop is bounded by both
  // sizes to avoid reading past a short vector.
  for (std::size_t f = 0; f < files.size() && f < weights.size(); ++f) {
    if (weights[f] != 0) found[files[f].path] = weights[f];
  }
  return found;
}

// The cut for weak links lies between 1/6 and 1/5: a commit of seven files gives 1/6 and is
// dropped, one of six gives 0.2 and stays. In the row of the five strongest, b.rs to f.rs tie at
// 0.2 behind g.rs at 0.5, so f.rs, last by path, falls out.
TEST(CoChangePartners, WeighsCommitsByRecencyAndSize) {
  const std::vector<std::string> mapped{"a.rs", "b.rs", "c.rs", "d.rs", "e.rs", "f.rs", "g.rs", "lib/x.rs",
                                        "lib/y.rs"};
  struct Case {
    const char* name;
    std::vector<Change> changes;
    std::vector<std::string> focus;
    std::map<std::string, double> expected;
  } cases[] = {
      {"a commit of two files gives 1, of three a half to each other file",
       {{0, 2, {"a.rs", "b.rs"}}, {0, 3, {"a.rs", "c.rs", "d.rs"}}},
       {"a.rs"},
       {{"b.rs", 1.0}, {"c.rs", 0.5}, {"d.rs", 0.5}}},
      {"commits add up; files outside the root still count in the size",
       {{0, 2, {"a.rs", "b.rs"}}, {0, 5, {"a.rs", "b.rs"}}},
       {"a.rs"},
       {{"b.rs", 1.25}}},
      {"500 commits older weigh half", {{500, 2, {"a.rs", "b.rs"}}, {1000, 2, {"a.rs", "c.rs"}}}, {"a.rs"},
       {{"b.rs", 0.5}, {"c.rs", 0.25}}},
      {"too weak: one commit of seven files, or one long ago",
       {{0, 7, {"a.rs", "b.rs"}}, {2000, 2, {"a.rs", "c.rs"}}, {0, 6, {"a.rs", "d.rs"}}},
       {"a.rs"},
       {{"d.rs", 0.2}}},
      {"commits without the focus link nothing", {{0, 2, {"b.rs", "c.rs"}}}, {"a.rs"}, {}},
      {"the five strongest, ties by path",
       {{0, 6, {"a.rs", "b.rs", "c.rs", "d.rs", "e.rs", "f.rs"}}, {0, 3, {"a.rs", "g.rs"}}},
       {"a.rs"},
       {{"b.rs", 0.2}, {"c.rs", 0.2}, {"d.rs", 0.2}, {"e.rs", 0.2}, {"g.rs", 0.5}}},
      {"several focus files, none a partner of the others",
       {{0, 2, {"a.rs", "b.rs"}}, {0, 2, {"b.rs", "c.rs"}}},
       {"a.rs", "b.rs"},
       {{"c.rs", 1.0}}},
      {"a focus folder stands for its files", {{0, 2, {"lib/x.rs", "e.rs"}}, {0, 2, {"lib/y.rs", "f.rs"}}},
       {"lib"}, {{"e.rs", 1.0}, {"f.rs", 1.0}}},
      {"a focus on a folder's prefix is not a focus on it", {{0, 2, {"lib/x.rs", "e.rs"}}}, {"li"}, {}},
      {"the root as focus links nothing", {{0, 2, {"a.rs", "b.rs"}}}, {""}, {}},
      {"files the map does not hold are no partners", {{0, 2, {"a.rs", "gone.rs"}}}, {"a.rs"}, {}},
      {"no history", {}, {"a.rs"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::map<std::string, double> found = partners(c.changes, c.focus, mapped);
    // Equal sizes together with every expected path being found rule out an unexpected partner.
    // The fatal path check below also keeps at() from throwing.
    ASSERT_EQ(found.size(), c.expected.size());
    for (const auto& [path, weight] : c.expected) {
      ASSERT_TRUE(found.contains(path)) << path;
      EXPECT_NEAR(found.at(path), weight, 1e-9) << path;
    }
  }
}

}  // namespace
}  // namespace brevlo
