// The lines of each name's uses kept in one block, and what a parse when
// asked would cost.
#include "languages/name_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brevlo {
namespace {

std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

TEST(NameLines, GivesBackEachNamesLinesThroughItsBytes) {
  // Names with no line, one line, lines far apart (steps of several varint
  // bytes) and the largest line a tree-sitter row gives.
  const std::vector<std::vector<std::uint64_t>> of_names = {
      {}, {1}, {2, 3, 130, 16'500, 2'100'000}, {}, {4'294'967'295}, {7, 8, 9}};
  std::vector<std::uint32_t> starts = {0};
  std::vector<std::uint32_t> lines;
  for (const auto& of_name : of_names) {
    for (std::uint64_t line : of_name) lines.push_back(static_cast<std::uint32_t>(line));
    starts.push_back(static_cast<std::uint32_t>(lines.size()));
  }
  const NameLines made = NameLines::from_lines(starts, lines);
  ASSERT_TRUE(made.kept());
  const std::optional<NameLines> read = NameLines::from_bytes(made.bytes(), of_names.size(), 4'294'967'295);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, made);
  for (std::size_t name = 0; name < of_names.size(); ++name) {
    EXPECT_EQ(made.lines_of(name), of_names[name]) << name;
    EXPECT_EQ(read->lines_of(name), of_names[name]) << name;
  }
  EXPECT_TRUE(made.lines_of(of_names.size()).empty());
  // Too few names, too many, a last line below the largest.
  EXPECT_FALSE(NameLines::from_bytes(made.bytes(), of_names.size() - 1, 4'294'967'295));
  EXPECT_FALSE(NameLines::from_bytes(made.bytes(), of_names.size() + 1, 4'294'967'295));
  EXPECT_FALSE(NameLines::from_bytes(made.bytes(), of_names.size(), 4'294'967'294));
}

TEST(NameLines, NothingKeptIsNotAnEmptyBlock) {
  const NameLines none;
  const NameLines empty = NameLines::from_lines(std::vector<std::uint32_t>{0}, {});
  EXPECT_FALSE(none.kept());
  EXPECT_TRUE(empty.kept());
  EXPECT_NE(none, empty);
  EXPECT_TRUE(none.lines_of(0).empty());
  EXPECT_EQ(none.heap_bytes(), 0u);
  EXPECT_GT(empty.heap_bytes(), 0u);
}

TEST(NameLines, RefusesBytesItDoesNotWrite) {
  const struct {
    const char* what;
    std::string bytes;
    std::size_t names;
  } rows[] = {
      {"a block longer than the bytes", bytes({3, 1, 1}), 1},
      {"a step of 0: a line repeated", bytes({2, 1, 0}), 1},
      {"a first line 0", bytes({1, 0}), 1},
      {"a line past the last", bytes({1, 11}), 1},
      {"lines past the last by their sum", bytes({2, 6, 5}), 1},
      {"a step cut in its middle", bytes({1, 0x81}), 1},
      {"an overlong step", bytes({2, 0x81, 0x00}), 1},
      {"an overlong block length", bytes({0x81, 0x00, 1}), 1},
      {"bytes after the last name", bytes({1, 1, 0}), 1},
      {"no bytes for a name", "", 1},
  };
  for (const auto& row : rows) EXPECT_FALSE(NameLines::from_bytes(row.bytes, row.names, 10)) << row.what;
  // Their shapes, right.
  EXPECT_TRUE(NameLines::from_bytes(bytes({2, 1, 1}), 1, 10));
  EXPECT_TRUE(NameLines::from_bytes(bytes({2, 5, 5}), 1, 10));
  EXPECT_TRUE(NameLines::from_bytes(bytes({1, 1, 0}), 2, 10));
  EXPECT_TRUE(NameLines::from_bytes("", 0, 10));
}

TEST(UseParseCost, MinifiedTextCostsFourTimesItsBytes) {
  EXPECT_EQ(use_parse_cost(1000, false), 1000u);
  EXPECT_EQ(use_parse_cost(1000, true), 4000u);
  EXPECT_EQ(use_parse_cost(UINT64_MAX / 2, true), UINT64_MAX);
}

}  // namespace
}  // namespace brevlo
