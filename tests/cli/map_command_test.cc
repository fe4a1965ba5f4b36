/*
 * Checks the report text that map_report makes from hand-filled maps, so no folder is scanned and
 * no program is run. Each row pairs a map and a colour switch with the whole expected text of
 * three lines. The rows cover both wordings of the third line, the extremes of the numbers, the
 * root's spelling and the colour codes.
 */
#include "cli/map_command.h"

#include <gtest/gtest.h>

#include <string>

namespace brevlo {
namespace {

// The emojis are spelled as bytes, so the comparison does not hang on the encoding of this source.
// The world map and the scissors share the same last three bytes, which the folder lacks; dropping
// them would fail the rows.
const std::string kWorldMap = "\xF0\x9F\x97\xBA\xEF\xB8\x8F";
const std::string kFileFolder = "\xF0\x9F\x93\x81";
const std::string kScissors = "\xE2\x9C\x82\xEF\xB8\x8F";
const std::string kEsc = "\x1b";

// Sets only the root and the statistics; everything else in the map keeps its default, so the
// expected reports can rest on these two alone.
FittedMap fitted(std::string root, IndexStats stats) {
  FittedMap result;
  result.map.root = std::move(root);
  result.stats = stats;
  return result;
}

TEST(MapReport, Lines) {
  struct Row {
    std::string name;
    FittedMap map;
    bool colour;
    std::string report;
  };
  // The request equals the effective cap, which selects the wording with the token budget. Here
  // 8000 tokens go with 32000 bytes, four bytes to a token. Designated initialisers must follow
  // the order in which IndexStats declares its fields.
  const IndexStats normal{.scanned_files = 12, .indexed_files = 5, .retained_files = 3, .token_budget = 8000,
                          .requested_bytes = 32000, .effective_cap_bytes = 32000, .output_bytes = 1234};
  // Five tokens ask for 20 bytes but the cap is 22, and a cap above the request selects the
  // wording about raising.
  const IndexStats raised{.scanned_files = 1, .indexed_files = 1, .retained_files = 0, .token_budget = 5,
                          .requested_bytes = 20, .effective_cap_bytes = 22, .output_bytes = 22};
  // Also retains nothing and also prints 22 bytes, yet request and cap are both 24, so the normal
  // wording stays. This pins the choice to cap against request, not to the output size or an empty
  // result.
  const IndexStats at_the_minimum{.scanned_files = 0, .indexed_files = 0, .retained_files = 0, .token_budget = 6,
                                  .requested_bytes = 24, .effective_cap_bytes = 24, .output_bytes = 22};
  // The largest 64-bit unsigned value; four times that budget would not fit, so the byte counts
  // stand at the same limit. A signed or rounded conversion would show in the report.
  const IndexStats saturated{.scanned_files = 2, .indexed_files = 2, .retained_files = 2,
                             .token_budget = 18446744073709551615u, .requested_bytes = 18446744073709551615u,
                             .effective_cap_bytes = 18446744073709551615u, .output_bytes = 90};
  const Row rows[] = {
      {"normal form", fitted("/src/app", normal), false,
       kWorldMap + " Mapping directory: /src/app\n" + kFileFolder + " Scanned 12 files.\n" + kScissors +
           " Retained 3/5 indexed files under 8000 tokens (1234 bytes).\n"},
      {"raised form, empty root", fitted("", raised), false,
       kWorldMap + " Mapping directory: \n" + kFileFolder + " Scanned 1 files.\n" + kScissors +
           " Retained 0/1 indexed files within 22 bytes after raising the effective cap from 20 requested bytes "
           "to the minimum valid JSON size.\n"},
      {"cap equal to the request keeps the normal form", fitted("", at_the_minimum), false,
       kWorldMap + " Mapping directory: \n" + kFileFolder + " Scanned 0 files.\n" + kScissors +
           " Retained 0/0 indexed files under 6 tokens (22 bytes).\n"},
      {"largest numbers in plain decimal", fitted("/a", saturated), false,
       kWorldMap + " Mapping directory: /a\n" + kFileFolder + " Scanned 2 files.\n" + kScissors +
           " Retained 2/2 indexed files under 18446744073709551615 tokens (90 bytes).\n"},
      {"root written as stored, shortened, quotes and backslash unescaped", fitted("/we\"ird\\pa...", normal),
       false,
       kWorldMap + " Mapping directory: /we\"ird\\pa...\n" + kFileFolder + " Scanned 12 files.\n" + kScissors +
           " Retained 3/5 indexed files under 8000 tokens (1234 bytes).\n"},
      {"coloured: only the emojis", fitted("/src/app", normal), true,
       kEsc + "[1m" + kWorldMap + kEsc + "[0m Mapping directory: /src/app\n" + kEsc + "[34m" + kFileFolder + kEsc +
           "[0m Scanned 12 files.\n" + kEsc + "[33m" + kScissors + kEsc +
           "[0m Retained 3/5 indexed files under 8000 tokens (1234 bytes).\n"},
      {"coloured raised form", fitted("", raised), true,
       kEsc + "[1m" + kWorldMap + kEsc + "[0m Mapping directory: \n" + kEsc + "[34m" + kFileFolder + kEsc +
           "[0m Scanned 1 files.\n" + kEsc + "[33m" + kScissors + kEsc +
           "[0m Retained 0/1 indexed files within 22 bytes after raising the effective cap from 20 requested bytes "
           "to the minimum valid JSON size.\n"},
  };
  // The whole text is compared at once, so a missing final line feed or a colour code reaching
  // past its emoji fails the row.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(map_report(row.map, row.colour), row.report);
  }
}

}  // namespace
}  // namespace brevlo
