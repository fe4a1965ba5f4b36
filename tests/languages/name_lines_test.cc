// The lines of each name's uses kept in one block, and what a parse when
// asked would cost.
#include "languages/name_lines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace brevlo {
namespace {

// Takes integers so that a test can spell zero bytes and values above 0x7F. A string built from a
// plain literal would end at its first zero byte, and most of the blocks below begin with one.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

TEST(NameLines, GivesBackEachNamesLinesAndTheLineStartsThroughItsBytes) {
  // Names with no line, one line, lines far apart (steps of several varint
  // bytes) and the largest line a tree-sitter row gives.
  const std::vector<std::vector<std::uint64_t>> of_names = {
      {}, {1}, {2, 3, 130, 16'500, 2'100'000}, {}, {4'294'967'295}, {7, 8, 9}};
  // Holds one more entry than there are names: the lines of name i are `lines[starts[i]]` up to,
  // but not including, `lines[starts[i + 1]]`. Here it becomes {0, 0, 1, 6, 6, 7, 10}, where two
  // equal neighbours mark a name without lines.
  std::vector<std::uint32_t> starts = {0};
  std::vector<std::uint32_t> lines;
  for (const auto& of_name : of_names) {
    for (std::uint64_t line : of_name) lines.push_back(static_cast<std::uint32_t>(line));
    starts.push_back(static_cast<std::uint32_t>(lines.size()));
  }
  const std::uint64_t text_bytes = 4'294'967'294;
  const std::vector<LineStart> line_starts = {{}, {3, 20'000}, {900, 4'000'000'000}};
  const NameLines made = NameLines::from_lines(starts, lines, line_starts);
  ASSERT_TRUE(made.kept());
  const std::optional<NameLines> read = NameLines::from_bytes(made.bytes(), of_names.size(), text_bytes);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, made);
  EXPECT_EQ(read->line_starts(), line_starts);
  for (std::size_t name = 0; name < of_names.size(); ++name) {
    EXPECT_EQ(made.lines_of(name), of_names[name]) << name;
    EXPECT_EQ(read->lines_of(name), of_names[name]) << name;
  }
  // An index past the last name gives an empty list, not a failure.
  EXPECT_TRUE(made.lines_of(of_names.size()).empty());
  // Too few names, too many, a text too short for the last line.
  EXPECT_FALSE(NameLines::from_bytes(made.bytes(), of_names.size() - 1, text_bytes));
  EXPECT_FALSE(NameLines::from_bytes(made.bytes(), of_names.size() + 1, text_bytes));
  EXPECT_FALSE(NameLines::from_bytes(made.bytes(), of_names.size(), text_bytes - 1));
}

// `kept()` separates "no lines were recorded" from "recorded, and there are none". Both answer
// `lines_of` with an empty list, so a caller has to ask `kept()` before it takes that for no uses.
TEST(NameLines, NothingKeptIsNotAnEmptyBlock) {
  const NameLines none;
  const NameLines empty = NameLines::from_lines(std::vector<std::uint32_t>{0}, {}, line_starts_of(""));
  EXPECT_FALSE(none.kept());
  EXPECT_TRUE(empty.kept());
  EXPECT_NE(none, empty);
  EXPECT_TRUE(none.lines_of(0).empty());
  EXPECT_TRUE(none.line_starts().empty());
  EXPECT_EQ(empty.line_starts(), std::vector<LineStart>{LineStart{}});
  EXPECT_EQ(none.heap_bytes(), 0u);
  EXPECT_GT(empty.heap_bytes(), 0u);
}

// A line start at least kLineStartBytes after the last kept: long lines keep
// each one, short lines one in many.
TEST(NameLines, LineStartsAreKeptEverySoManyBytes) {
  // Line 2 starts a byte short of the bytes after line 1, line 3 past them.
  const std::string long_line(kLineStartBytes - 2, 'x');
  const std::string text = long_line + "\n" + long_line + "\n" + "y\n" + std::string(2 * kLineStartBytes, 'z');
  EXPECT_EQ(line_starts_of(text), (std::vector<LineStart>{{1, 0}, {3, 2 * kLineStartBytes - 2}}));
  std::string short_lines;
  for (int i = 0; i < 5000; ++i) short_lines += "abcdefghi\n";
  const std::vector<LineStart> starts = line_starts_of(short_lines);
  ASSERT_EQ(starts.size(), 4u);
  for (std::size_t i = 1; i < starts.size(); ++i) {
    // Lines count from 1 and take 10 bytes each, so line n starts at (n - 1) * 10. The next start
    // kept is the first one at or past the limit, hence a gap of less than the limit plus one
    // line.
    EXPECT_EQ(starts[i].offset, (starts[i].line - 1) * 10);
    EXPECT_GE(starts[i].offset - starts[i - 1].offset, kLineStartBytes);
    EXPECT_LT(starts[i].offset - starts[i - 1].offset, kLineStartBytes + 10);
  }
  EXPECT_EQ(line_starts_of("no line feed"), std::vector<LineStart>{LineStart{}});
}

TEST(NameLines, RefusesBytesItDoesNotWrite) {
  const struct {
    const char* what;
    std::string bytes;
    std::size_t names;
  } rows[] = {
      {"a block longer than the bytes", bytes({0, 3, 1, 1}), 1},
      {"a step of 0: a line repeated", bytes({0, 2, 1, 0}), 1},
      {"a first line 0", bytes({0, 1, 0}), 1},
      {"a line past the last", bytes({0, 1, 12}), 1},
      {"lines past the last by their sum", bytes({0, 2, 6, 6}), 1},
      {"a step cut in its middle", bytes({0, 1, 0x81}), 1},
      {"an overlong step", bytes({0, 2, 0x81, 0x00}), 1},
      {"an overlong block length", bytes({0, 0x81, 0x00, 1}), 1},
      {"bytes after the last name", bytes({0, 1, 1, 0}), 1},
      {"no bytes for a name", bytes({0}), 1},
      {"no line starts", "", 0},
      {"line starts longer than the bytes", bytes({4, 1, 1}), 0},
      {"a line start without its offset", bytes({1, 1}), 0},
      {"a line start on the line before", bytes({2, 0, 5}), 0},
      {"a line start at the offset before", bytes({2, 1, 0}), 0},
      {"a line start past the text", bytes({2, 1, 11}), 0},
  };
  for (const auto& row : rows) EXPECT_FALSE(NameLines::from_bytes(row.bytes, row.names, 10)) << row.what;
  // Their shapes, right.
  EXPECT_TRUE(NameLines::from_bytes(bytes({0, 2, 1, 1}), 1, 10));
  EXPECT_TRUE(NameLines::from_bytes(bytes({0, 2, 5, 6}), 1, 10));
  EXPECT_TRUE(NameLines::from_bytes(bytes({0, 1, 1, 0}), 2, 10));
  EXPECT_TRUE(NameLines::from_bytes(bytes({0}), 0, 10));
  EXPECT_TRUE(NameLines::from_bytes(bytes({4, 1, 5, 1, 5}), 0, 10));
}

// The product saturates instead of wrapping. In plain 64-bit arithmetic the last case would give
// UINT64_MAX - 3, and other sizes could wrap to a small cost that makes a huge text look cheap.
TEST(UseParseCost, MinifiedTextCostsFourTimesItsBytes) {
  EXPECT_EQ(use_parse_cost(1000, false), 1000u);
  EXPECT_EQ(use_parse_cost(1000, true), 4000u);
  EXPECT_EQ(use_parse_cost(UINT64_MAX / 2, true), UINT64_MAX);
}

}  // namespace
}  // namespace brevlo
