#include "languages/name_uses.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

#include "languages/generated_header.h"

namespace brevlo {
namespace {

// Lines longer than this are minified code or data, not code written by hand.
constexpr std::size_t kLongLine = 500;

// At least a kilobyte, and more than half of it in long lines.
bool looks_minified(std::string_view text) {
  if (text.size() < 1024) return false;
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t in_long_lines = 0;
  std::size_t start = 0;
  // Every text of a run is read here, and hand-written code has lines of a
  // few dozen bytes: rather than find each line's end, one look backwards
  // over the kLongLine + 1 bytes ahead passes every short line among them.
  // A line holding no line feed there is a long one. Once the lines left
  // cannot make the half, the answer is known.
  while (start < size && in_long_lines + (size - start) > size / 2) {
    const std::size_t window = std::min(kLongLine + 1, size - start);
    const void* last_feed = memrchr(data + start, '\n', window);
    if (last_feed != nullptr) {
      start = static_cast<std::size_t>(static_cast<const char*>(last_feed) - data) + 1;
      continue;
    }
    if (window <= kLongLine) break;  // the last line, a short one
    const void* feed = std::memchr(data + start + window, '\n', size - start - window);
    const std::size_t end = feed != nullptr ? static_cast<std::size_t>(static_cast<const char*>(feed) - data) : size;
    in_long_lines += end - start;
    start = end + 1;
  }
  return in_long_lines > size / 2;
}

}  // namespace

NameId name_id(std::string_view name) {
  // FNV-1a: fixed, so the ranking never depends on the standard library's hash.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char byte : name) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

void note_machine_made(std::string_view text, FileUses& uses) {
  uses.generated = says_generated(text);
  uses.minified = looks_minified(text);
}

void keep_distinct(std::vector<NameId>& names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
}

void keep_distinct(std::vector<NameId>& names, std::vector<NameId>& table) {
  // Below this, sorting them all costs no more than the table.
  constexpr std::size_t kFewNames = 64;
  if (names.size() < kFewNames) {
    keep_distinct(names);
    return;
  }
  // At most half full, 0 marking a free slot (the name 0 is noted apart).
  const int bits = static_cast<int>(std::bit_width(names.size() * 2 - 1));
  const std::size_t mask = (std::size_t{1} << bits) - 1;
  table.assign(mask + 1, 0);
  bool zero = false;
  std::size_t kept = 0;
  for (const NameId name : names) {
    if (name == 0) {
      if (!zero) names[kept++] = name;
      zero = true;
      continue;
    }
    // The high bits of a Fibonacci product: FNV's low bits mix poorly.
    std::size_t at = static_cast<std::size_t>((name * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    while (table[at] != 0 && table[at] != name) at = (at + 1) & mask;
    if (table[at] == name) continue;
    table[at] = name;
    names[kept++] = name;
  }
  names.resize(kept);
  std::sort(names.begin(), names.end());
}

}  // namespace brevlo
