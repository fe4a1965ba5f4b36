/*
 * Packs the line numbers where each name is used, and the sparse line starts of a text, into one
 * byte string of varint differences, and reads them back. Blocks come from from_lines, which
 * trusts its spans, or from from_bytes, which walks the whole input and refuses it at the first
 * broken rule. The readers line_starts and lines_of rely on that and decode without repeating the
 * checks, so a change to the layout must be made in the writer, the validator and the readers
 * together.
 */
#include "languages/name_lines.h"

#include <cstring>
#include <limits>

namespace brevlo {
namespace {

// Emits the low seven bits first, with the high bit set on every byte but the last: 300 becomes
// 0xAC 0x02.
void put_varint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

// Reads one varint at `at`, refusing a truncated or overlong one.
std::optional<std::uint64_t> read_varint(std::string_view bytes, std::size_t& at) {
  std::uint64_t value = 0;
  for (unsigned shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    const std::uint64_t bits = byte & 0x7f;
    // The tenth byte has room for one bit only; a larger value would be shifted out and lost.
    if (shift == 63 && bits > 1) return std::nullopt;
    value |= bits << shift;
    if ((byte & 0x80) == 0) {
      // A final zero byte after others adds nothing, as in 0x80 0x00 for 0. Refusing it leaves one
      // encoding per value, which comparing blocks byte by byte needs.
      if (byte == 0 && shift != 0) return std::nullopt;
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t use_parse_cost(std::uint64_t bytes, bool minified) {
  if (!minified) return bytes;
  // Divides before multiplying, so a huge size saturates at the maximum instead of wrapping round
  // to a small cost.
  return bytes > std::numeric_limits<std::uint64_t>::max() / 4 ? std::numeric_limits<std::uint64_t>::max()
                                                                : bytes * 4;
}

std::vector<LineStart> line_starts_of(std::string_view text) {
  std::vector<LineStart> starts{LineStart{}};
  std::uint64_t line = 1;
  for (const char* at = text.data(); at != text.data() + text.size();) {
    const void* feed = std::memchr(at, '\n', static_cast<std::size_t>(text.data() + text.size() - at));
    if (feed == nullptr) break;
    at = static_cast<const char*>(feed) + 1;
    ++line;
    const auto offset = static_cast<std::uint64_t>(at - text.data());
    // The distance runs from the last start kept, not from the line before: with lines starting at
    // 0, 10000, 20000 and 30000, only 0 and 20000 are kept.
    if (offset - starts.back().offset >= kLineStartBytes) starts.push_back(LineStart{line, offset});
  }
  return starts;
}

NameLines NameLines::from_lines(std::span<const std::uint32_t> starts, std::span<const std::uint32_t> lines,
                                std::span<const LineStart> line_starts) {
  std::string block;
  std::string steps;
  LineStart previous_start;
  for (const LineStart& start : line_starts) {
    if (start == LineStart{}) continue;
    put_varint(steps, start.line - previous_start.line);
    put_varint(steps, start.offset - previous_start.offset);
    previous_start = start;
  }
  put_varint(block, steps.size());
  block += steps;
  // Adding one to the index, rather than subtracting one from the size, keeps an empty `starts`
  // from wrapping round.
  for (std::size_t name = 0; name + 1 < starts.size(); ++name) {
    steps.clear();
    std::uint64_t previous = 0;
    for (std::uint32_t at = starts[name]; at < starts[name + 1]; ++at) {
      put_varint(steps, lines[at] - previous);
      previous = lines[at];
    }
    put_varint(block, steps.size());
    block += steps;
  }
  block.shrink_to_fit();
  return NameLines(std::move(block));
}

std::optional<NameLines> NameLines::from_bytes(std::string_view bytes, std::size_t names, std::uint64_t text_bytes) {
  // A text of n bytes has at most n + 1 lines, its last line starting at n
  // at most.
  const std::uint64_t last_line = text_bytes + 1;
  std::size_t at = 0;
  const std::optional<std::uint64_t> starts_length = read_varint(bytes, at);
  // Compares with the bytes left instead of adding the length to `at`, a sum that a huge length
  // could overflow.
  if (!starts_length || *starts_length > bytes.size() - at) return std::nullopt;
  const std::string_view starts = bytes.substr(at, *starts_length);
  at += *starts_length;
  LineStart start;
  for (std::size_t in = 0; in < starts.size();) {
    const std::optional<std::uint64_t> line_step = read_varint(starts, in);
    const std::optional<std::uint64_t> offset_step = line_step ? read_varint(starts, in) : std::nullopt;
    // A failed read of either step leaves offset_step empty, so testing it first also guards the
    // use of line_step.
    if (!offset_step || *line_step == 0 || *offset_step == 0 || *line_step > last_line - start.line ||
        *offset_step > text_bytes - start.offset) {
      return std::nullopt;
    }
    start.line += *line_step;
    start.offset += *offset_step;
  }
  for (std::size_t name = 0; name < names; ++name) {
    const std::optional<std::uint64_t> length = read_varint(bytes, at);
    if (!length || *length > bytes.size() - at) return std::nullopt;
    const std::string_view steps = bytes.substr(at, *length);
    at += *length;
    std::size_t in = 0;
    std::uint64_t line = 0;
    while (in < steps.size()) {
      const std::optional<std::uint64_t> step = read_varint(steps, in);
      if (!step || *step == 0 || *step > last_line - line) return std::nullopt;
      line += *step;
    }
  }
  // Bytes left over after the last name mean that the block does not match the number of names
  // given.
  if (at != bytes.size()) return std::nullopt;
  return NameLines(std::string(bytes));
}

std::size_t NameLines::names_at() const {
  std::size_t at = 0;
  const std::optional<std::uint64_t> length = read_varint(bytes(), at);
  return length ? at + *length : bytes().size();
}

std::vector<LineStart> NameLines::line_starts() const {
  std::vector<LineStart> starts;
  if (!kept()) return starts;
  starts.push_back(LineStart{});
  const std::string_view block = bytes();
  std::size_t at = 0;
  const std::uint64_t length = *read_varint(block, at);
  const std::string_view steps = block.substr(at, length);
  for (std::size_t in = 0; in < steps.size();) {
    const std::uint64_t line_step = *read_varint(steps, in);
    const std::uint64_t offset_step = *read_varint(steps, in);
    starts.push_back(LineStart{starts.back().line + line_step, starts.back().offset + offset_step});
  }
  return starts;
}

std::uint64_t NameLines::heap_bytes() const {
  if (!block_) return 0;
  // The shared control block and the string, made together by make_shared,
  // and the string's own text when it does not fit in place.
  std::uint64_t bytes = sizeof(std::string) + 2 * sizeof(long) + sizeof(void*);
  const char* data = block_->data();
  const char* object = reinterpret_cast<const char*>(block_.get());
  // A short string keeps its text inside the string object, already counted above; only text
  // outside it adds its capacity and terminator.
  if (!(data >= object && data < object + sizeof(std::string))) bytes += block_->capacity() + 1;
  return bytes;
}

std::vector<std::uint64_t> NameLines::lines_of(std::size_t name) const {
  std::vector<std::uint64_t> lines;
  const std::string_view block = bytes();
  std::size_t at = names_at();
  // The block was checked when made: every read below succeeds.
  for (std::size_t skipped = 0; skipped < name; ++skipped) {
    const std::optional<std::uint64_t> length = read_varint(block, at);
    // Reached at the end of the block, for a name past the last, and at once when nothing is kept.
    if (!length) return lines;
    at += *length;
  }
  const std::optional<std::uint64_t> length = read_varint(block, at);
  if (!length) return lines;
  const std::string_view steps = block.substr(at, *length);
  std::size_t in = 0;
  std::uint64_t line = 0;
  while (in < steps.size()) {
    line += *read_varint(steps, in);
    lines.push_back(line);
  }
  return lines;
}

}  // namespace brevlo
