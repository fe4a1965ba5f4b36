// Which files one call parses to find a name's uses, and the parse on
// several threads.
#include "indexer/use_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "languages/name_positions.h"

namespace brevlo {
namespace {

// Files in the order their uses are listed: each taken while it fits in
// what the ones before left, the ones too large passed over.
TEST(UseLines, FilesToParseFitTheBoundInOrder) {
  const struct {
    const char* name;
    std::vector<std::uint64_t> costs;
    std::uint64_t bound;
    std::vector<char> parsed;
  } rows[] = {
      {"all fit", {10, 20, 30}, 100, {1, 1, 1}},
      {"exactly the bound", {40, 60}, 100, {1, 1}},
      {"a first file too large passes", {500, 30, 30}, 100, {0, 1, 1}},
      {"one in the middle passes, smaller ones after it fit", {50, 60, 40, 20}, 100, {1, 0, 1, 0}},
      {"once spent, only what costs nothing", {100, 1, 0}, 100, {1, 0, 1}},
      {"no bound", {0, 5}, 0, {1, 0}},
      {"no files", {}, 100, {}},
  };
  for (const auto& row : rows) EXPECT_EQ(files_to_parse(row.costs, row.bound), row.parsed) << row.name;
}

// The same lines as one parse of each text, whatever the threads; none
// once the call is cancelled.
TEST(UseLines, ParsedOnThreadsAsOneByOne) {
  const std::string texts[] = {
      "function tick() {}\n// tick\ntick();\n",
      "x = 'tick'\ntick()\n\n\ntick(tick)\n",
      "no use here\n",
      "fn main() { tick(); }\n",
  };
  const std::vector<UseSource> sources = {{texts[0], Language::TypeScript},
                                          {texts[1], Language::Python},
                                          {texts[2], Language::Python},
                                          {texts[3], Language::Rust}};
  std::vector<std::vector<std::uint64_t>> one_by_one;
  for (const UseSource& source : sources) one_by_one.push_back(lines_using_name(source.text, source.language, "tick"));
  EXPECT_EQ(one_by_one, (std::vector<std::vector<std::uint64_t>>{{1, 3}, {2, 5}, {}, {1}}));
  for (unsigned threads : {1u, 2u, 8u}) EXPECT_EQ(lines_using_name_in(sources, "tick", threads), one_by_one) << threads;

  CancellationFlag cancellation;
  cancellation.raise();
  EXPECT_EQ(lines_using_name_in(sources, "tick", 2, &cancellation),
            std::vector<std::vector<std::uint64_t>>(sources.size()));
}

}  // namespace
}  // namespace brevlo
