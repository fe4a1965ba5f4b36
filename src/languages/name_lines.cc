#include "languages/name_lines.h"

#include <limits>

namespace brevlo {
namespace {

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
    if (shift == 63 && bits > 1) return std::nullopt;
    value |= bits << shift;
    if ((byte & 0x80) == 0) {
      if (byte == 0 && shift != 0) return std::nullopt;
      return value;
    }
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t use_parse_cost(std::uint64_t bytes, bool minified) {
  if (!minified) return bytes;
  return bytes > std::numeric_limits<std::uint64_t>::max() / 4 ? std::numeric_limits<std::uint64_t>::max()
                                                                : bytes * 4;
}

NameLines NameLines::from_lines(std::span<const std::uint32_t> starts, std::span<const std::uint32_t> lines) {
  std::string block;
  std::string steps;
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

std::optional<NameLines> NameLines::from_bytes(std::string_view bytes, std::size_t names, std::uint64_t last_line) {
  std::size_t at = 0;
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
  if (at != bytes.size()) return std::nullopt;
  return NameLines(std::string(bytes));
}

std::uint64_t NameLines::heap_bytes() const {
  if (!block_) return 0;
  // The shared control block and the string, made together by make_shared,
  // and the string's own text when it does not fit in place.
  std::uint64_t bytes = sizeof(std::string) + 2 * sizeof(long) + sizeof(void*);
  const char* data = block_->data();
  const char* object = reinterpret_cast<const char*>(block_.get());
  if (!(data >= object && data < object + sizeof(std::string))) bytes += block_->capacity() + 1;
  return bytes;
}

std::vector<std::uint64_t> NameLines::lines_of(std::size_t name) const {
  std::vector<std::uint64_t> lines;
  const std::string_view block = bytes();
  std::size_t at = 0;
  // The block was checked when made: every read below succeeds.
  for (std::size_t skipped = 0; skipped < name; ++skipped) {
    const std::optional<std::uint64_t> length = read_varint(block, at);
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
