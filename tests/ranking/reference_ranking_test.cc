#include "ranking/reference_ranking.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace brevlo {
namespace {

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
      {"no room but the ellipsis", "abcdef", 3, ellipsis},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(shortened_signature(c.signature, c.max_bytes), c.expected);
  }
}

TEST(AuthorshipWeight, GeneratedMinifiedAndBuildOutput) {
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(authorship_weight(c.path, c.uses), c.weight);
  }
}

TEST(NameSpecificity, ShortAndPrivateNamesSayLess) {
  struct Case {
    const char* name;
    double weight;
  } cases[] = {
      {"e", 1.0 / 16},  {"$", 1.0 / 16},    {"of", 1.0 / 4},       {"_x", 1.0 / 8},   {"map", 1.0},
      {"value", 1.0},   {"getNode", 1.0},   {"_private", 1.0 / 2}, {"__init__", 1.0 / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_DOUBLE_EQ(name_specificity(c.name), c.weight);
  }
}

}  // namespace
}  // namespace brevlo
