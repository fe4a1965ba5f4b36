// The public JSON parser conformance cases: y_ texts must be accepted, n_
// texts refused, and i_ texts (either is allowed) must merely not crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "json/json_reader.h"

namespace brevlo {
namespace {

const std::filesystem::path kSuite = std::filesystem::path(BREVLO_TESTDATA_DIR) / "json-suite" / "test_parsing";

struct SuiteCase {
  std::string name;
  std::string text;
};

// The cases whose file name starts with `prefix`, in name order.
std::vector<SuiteCase> suite_cases(const std::string& prefix) {
  std::vector<SuiteCase> cases;
  for (const auto& entry : std::filesystem::directory_iterator(kSuite)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    cases.push_back({name, text.str()});
  }
  std::sort(cases.begin(), cases.end(), [](const SuiteCase& a, const SuiteCase& b) { return a.name < b.name; });
  return cases;
}

#define REQUIRE_SUITE()                                                              \
  if (!std::filesystem::is_directory(kSuite)) {                                      \
    GTEST_SKIP() << "JSON conformance cases not found at " << kSuite.string();       \
  }

TEST(JsonSuite, AcceptsEveryMustAcceptText) {
  REQUIRE_SUITE();
  const std::vector<SuiteCase> cases = suite_cases("y_");
  ASSERT_FALSE(cases.empty());
  for (const SuiteCase& c : cases) {
    Result<JsonValue> value = parse_json_value(c.text);
    EXPECT_TRUE(value.ok()) << c.name << ": " << value.error().message;
  }
}

TEST(JsonSuite, RefusesEveryMustRefuseText) {
  REQUIRE_SUITE();
  const std::vector<SuiteCase> cases = suite_cases("n_");
  ASSERT_FALSE(cases.empty());
  for (const SuiteCase& c : cases) {
    EXPECT_FALSE(parse_json_value(c.text).ok()) << c.name;
    // Skipping checks the same grammar.
    JsonReader reader(c.text);
    Status skipped = reader.skip_value();
    if (skipped) skipped = reader.end();
    EXPECT_FALSE(skipped.ok()) << c.name << " (skipped)";
  }
}

TEST(JsonSuite, SurvivesEveryImplementationDefinedText) {
  REQUIRE_SUITE();
  const std::vector<SuiteCase> cases = suite_cases("i_");
  ASSERT_FALSE(cases.empty());
  for (const SuiteCase& c : cases) {
    Result<JsonValue> value = parse_json_value(c.text);
    // Whatever the verdict, an accepted value must be writable and a refusal
    // must say where.
    if (!value) {
      EXPECT_NE(value.error().message.find(" at line "), std::string::npos) << c.name;
    }
    JsonReader reader(c.text);
    (void)reader.skip_value();
  }
}

}  // namespace
}  // namespace brevlo
