#include "ranking/change_activity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/change_table.h"

namespace brevlo {
namespace {

using testing::Change;
using testing::files_at;
using testing::history_of;

TEST(ChangeActivity, RecentSmallCommitsCountMost) {
  const std::vector<FileEntry> files = files_at({"a.rs", "b.rs", "c.rs", "d.rs"});
  const ChangeHistory history = history_of({
      {0, 2, {"a.rs", "b.rs"}},                // new and small: 1 each
      {500, 3, {"a.rs", "c.rs", "gone.rs"}},   // a half-life old, three files: 1/4 each
      {0, 5, {"b.rs", "outside/x.rs"}},        // four others beside it, one outside the root: 1/4
  });
  const std::vector<double> activity = change_activity(history, files);
  ASSERT_EQ(activity.size(), 4u);
  EXPECT_DOUBLE_EQ(activity[0], 1 + 0.25);
  EXPECT_DOUBLE_EQ(activity[1], 1 + 0.25);
  EXPECT_DOUBLE_EQ(activity[2], 0.25);
  EXPECT_DOUBLE_EQ(activity[3], 0);  // never changed
}

TEST(ChangeActivity, APriorOfAtMostTwiceTheWeight) {
  const std::vector<FileEntry> files = files_at({"a.rs", "b.rs"});
  const ChangeHistory history =
      history_of({{0, 2, {"a.rs", "b.rs"}}, {0, 2, {"a.rs", "c.rs"}}, {1000, 2, {"b.rs", "c.rs"}}});
  // Two further records: files that declared nothing.
  const FilePrior prior = change_activity_prior(history, files, 4);
  EXPECT_EQ(prior.kind, FilePrior::Kind::Weight);
  ASSERT_EQ(prior.values.size(), 4u);
  EXPECT_DOUBLE_EQ(prior.values[0], 2);  // an activity of 2, counted as 1
  EXPECT_DOUBLE_EQ(prior.values[1], 2);  // 1 + 1/4, capped
  EXPECT_DOUBLE_EQ(prior.values[2], 1);
  EXPECT_DOUBLE_EQ(prior.values[3], 1);
  // No history: every file as it was.
  for (double value : change_activity_prior(ChangeHistory{}, files, 2).values) EXPECT_DOUBLE_EQ(value, 1);
}

}  // namespace
}  // namespace brevlo
