#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brevlo {

// What parsing a file to find the uses of a name costs, and the lines of
// each name's uses that extraction keeps for the files too large to parse
// when asked.

// What one call of the tools parses at most, in use_parse_cost units: on the
// shared two-core machine a parse runs at 4 to 11 MB/s for compiled code,
// 1.8 MB/s for minified code (bench/runs/2026-12-18-navigator-2.md), so
// 128 KiB keep a call's parsing near 30 ms on one thread. Counted in bytes,
// not time, so that the answer is the same on any machine at any load.
inline constexpr std::uint64_t kUseParseBound = std::uint64_t{128} << 10;

// The cost of parsing a text of `bytes`: its bytes, four times over for
// minified code, whose very long lines parse about four times slower.
std::uint64_t use_parse_cost(std::uint64_t bytes, bool minified);

// Where a line starts: its number (1-based) and its byte offset.
struct LineStart {
  std::uint64_t line = 1;
  std::uint64_t offset = 0;

  bool operator==(const LineStart&) const = default;
};

// A text's first line, then each first line starting at least this many bytes
// after the one before: any line's start lies within this many bytes after
// one of them, so showing a line of a bundle of megabytes reads a few
// kilobytes of it (about 5,000 line starts for next's 84 MB, 4 bytes each).
inline constexpr std::uint64_t kLineStartBytes = std::uint64_t{16} << 10;
std::vector<LineStart> line_starts_of(std::string_view text);

// The lines (1-based, ascending, each once) where a file's code uses each of
// its names, in the order of the file's sorted names, with its line starts
// (line_starts_of), kept in one immutable block that copies of a file's uses
// share: the warm server's memory cache and its tree index hold the same
// block, and a map's run copies a pointer.
//
// The block: a varint of the bytes of the line starts after the first, then
// each as two varint steps from the one before, its line and its offset,
// each at least 1; then, per name, a varint of the bytes of its lines, then
// its lines as varint steps from the one before (the first from 0), each at
// least 1. A name's lines are found by skipping the blocks before it, a byte
// scan of a few microseconds for a bundle's thousands of names. Varints are
// LEB128.
class NameLines {
 public:
  // Nothing kept: the file's lines were not asked for.
  NameLines() = default;

  // The lines of each name in order, the i-th name's from lines[starts[i]]
  // up to lines[starts[i + 1]]: each name's ascending, without repeats,
  // every line at least 1; `line_starts` as line_starts_of gives them.
  static NameLines from_lines(std::span<const std::uint32_t> starts, std::span<const std::uint32_t> lines,
                              std::span<const LineStart> line_starts);
  // A block as bytes() gives it, for `names` names, of a text of
  // `text_bytes`: every line within it; nothing for any other bytes.
  static std::optional<NameLines> from_bytes(std::string_view bytes, std::size_t names, std::uint64_t text_bytes);

  bool kept() const { return block_ != nullptr; }
  std::string_view bytes() const { return block_ ? std::string_view(*block_) : std::string_view(); }
  // The heap bytes of the block, counted by each holder of a copy.
  std::uint64_t heap_bytes() const;

  // The lines of the `name`-th name; none past the last or when nothing is
  // kept.
  std::vector<std::uint64_t> lines_of(std::size_t name) const;
  // The text's line starts, the first line's first; none when nothing is kept.
  std::vector<LineStart> line_starts() const;

  bool operator==(const NameLines& other) const {
    return kept() == other.kept() && bytes() == other.bytes();
  }

 private:
  explicit NameLines(std::string block) : block_(std::make_shared<const std::string>(std::move(block))) {}

  // Where the names' lines begin in the block.
  std::size_t names_at() const;

  std::shared_ptr<const std::string> block_;
};

}  // namespace brevlo
