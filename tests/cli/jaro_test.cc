#include "cli/jaro.h"

#include <gtest/gtest.h>

#include <string>

namespace brevlo {
namespace {

TEST(JaroSimilarity, KnownValues) {
  struct Row {
    std::string a;
    std::string b;
    double similarity;
  };
  const Row rows[] = {
      {"", "", 1.0},
      {"", "map", 0.0},
      {"map", "map", 1.0},
      {"abc", "xyz", 0.0},
      {"MARTHA", "MARHTA", 0.944444},     // one transposition
      {"DWAYNE", "DUANE", 0.822222},
      {"DIXON", "DICKSONX", 0.766667},
      {"mab", "map", 0.777778},
      {"m", "map", 0.777778},
      {"jsn", "json", 0.916667},
      {"mp", "map", 0.611111},            // the p lies outside the match window
      {"abc", "bca", 0.0},                // window 0: no value in place
      {"a\xC3\xA9", "ae", 0.666667},  // counted by scalar values: by bytes it would be 0.611
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.a + " / " + row.b);
    EXPECT_NEAR(jaro_similarity(row.a, row.b), row.similarity, 1e-6);
    EXPECT_NEAR(jaro_similarity(row.b, row.a), row.similarity, 1e-6);
  }
}

}  // namespace
}  // namespace brevlo
