/*
 * Turns an extraction result into one byte string and back, so that it can be kept as a cache
 * value. The encoder appends fields in a fixed order and ends with a hash of them seeded from the
 * key; the decoder tests that hash first, then reads the same fields in the same order through a
 * cursor that shrinks as it goes. No field carries a tag, so a change to the order or form on one
 * side needs the same change on the other. Decoding gives a whole result or none: the first value
 * out of range ends it with nullopt.
 */
#include "cache/entry_codec.h"

#include <xxhash.h>

#include <cstdint>
#include <utility>

#include "common/utf8.h"

namespace brevlo {
namespace {

constexpr unsigned char kUsesGathered = 1;
constexpr unsigned char kGenerated = 2;
constexpr unsigned char kMinified = 4;
constexpr unsigned char kLinesKept = 8;
// The decoder refuses a flag byte with a bit outside this mask, so a new flag has to be added here
// too.
constexpr unsigned char kKnownFlags = kUsesGathered | kGenerated | kMinified | kLinesKept;
constexpr std::size_t kCheckBytes = 8;
// The decoder refuses kinds above this value, so Other has to stay the highest enumerator.
constexpr auto kLastKind = static_cast<unsigned>(SymbolKind::Other);

// Low seven bits go first, and the high bit marks that more bytes follow: 300 becomes 0xAC 0x02.
// Zero still takes one byte, which the bound in EntryReader::count relies on.
void put_varint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

void put_text(std::string& out, std::string_view text) {
  put_varint(out, text.size());
  out += text;
}

std::uint64_t check_of(std::string_view bytes, std::string_view key) {
  return XXH3_64bits_withSeed(bytes.data(), bytes.size(), XXH3_64bits(key.data(), key.size()));
}

// Reads what put_varint and put_text wrote, refusing anything else; every
// read checks the bytes left first.
class EntryReader {
 public:
  // Keeps only a view, so the bytes must outlive the reader; text() hands out copies.
  explicit EntryReader(std::string_view bytes) : rest_(bytes) {}

  bool at_end() const { return rest_.empty(); }

  std::optional<unsigned char> byte() {
    if (rest_.empty()) return std::nullopt;
    const auto value = static_cast<unsigned char>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }

  std::optional<std::uint64_t> varint() {
    std::uint64_t value = 0;
    // Shifts run 0, 7, ... 63, which makes ten bytes at most.
    for (unsigned shift = 0; shift < 64; shift += 7) {
      std::optional<unsigned char> next = byte();
      if (!next) return std::nullopt;
      const std::uint64_t bits = *next & 0x7f;
      // The tenth byte holds the top bit only.
      if (shift == 63 && bits > 1) return std::nullopt;
      value |= bits << shift;
      if ((*next & 0x80) == 0) {
        // A zero last byte after others is a longer spelling of a shorter varint.
        if (*next == 0 && shift != 0) return std::nullopt;
        return value;
      }
    }
    // Reached when the tenth byte still announces another.
    return std::nullopt;
  }

  // A count of items each taking at least one byte: never more than the
  // bytes left, so that a corrupted count cannot ask for a huge allocation.
  std::optional<std::uint64_t> count() {
    std::optional<std::uint64_t> value = varint();
    if (!value || *value > rest_.size()) return std::nullopt;
    return value;
  }

  std::optional<std::string> text(std::uint64_t length) {
    // Tested before substr, which would quietly return a shorter text instead of failing.
    if (length > rest_.size()) return std::nullopt;
    std::string value(rest_.substr(0, length));
    rest_.remove_prefix(length);
    return value;
  }

 private:
  std::string_view rest_;
};

}  // namespace

std::string encode_entry(const IndexedFile& indexed, bool with_uses, std::string_view key) {
  std::string out;
  out.push_back(static_cast<char>(kEntryFormat));
  unsigned char flags = 0;
  if (with_uses) {
    flags |= kUsesGathered;
    if (indexed.uses.generated) flags |= kGenerated;
    if (indexed.uses.minified) flags |= kMinified;
    if (indexed.uses.lines.kept()) flags |= kLinesKept;
  }
  out.push_back(static_cast<char>(flags));
  put_varint(out, indexed.text_bytes);
  put_varint(out, indexed.symbols.size());
  for (const SymbolEntry& symbol : indexed.symbols) {
    put_text(out, symbol.name);
    out.push_back(static_cast<char>(symbol.kind));
    put_varint(out, symbol.line);
    // The added one tells an absent signature (0) from an empty one (1); a signature of five bytes
    // is written as 6.
    put_varint(out, symbol.signature ? symbol.signature->size() + 1 : 0);
    if (symbol.signature) out += *symbol.signature;
  }
  for (std::size_t i = 0; i < indexed.symbols.size(); ++i) {
    // The extents may be fewer than the symbols; a symbol without one is written with no further
    // lines and an empty container, so decoding gives an extent for each symbol.
    const SymbolExtent* extent = i < indexed.extents.size() ? &indexed.extents[i] : nullptr;
    const std::uint64_t line = indexed.symbols[i].line;
    put_varint(out, extent != nullptr && extent->last_line > line ? extent->last_line - line : 0);
    put_text(out, extent != nullptr ? std::string_view(extent->container) : std::string_view());
  }
  if (with_uses) {
    put_varint(out, indexed.uses.names.size());
    NameId previous = 0;
    for (NameId name : indexed.uses.names) {
      // Needs the names sorted and distinct: 5, 9, 12 are written as 5, 4, 3, while a repeated
      // name would give a step of 0, which decode_entry refuses.
      put_varint(out, name - previous);
      previous = name;
    }
    if (indexed.uses.lines.kept()) put_text(out, indexed.uses.lines.bytes());
  }
  const std::uint64_t check = check_of(out, key);
  for (std::size_t i = 0; i < kCheckBytes; ++i) out.push_back(static_cast<char>(check >> (8 * i)));
  return out;
}

std::optional<DecodedEntry> decode_entry(std::string_view bytes, std::string_view key) {
  // Version, flags and check are the least an entry can hold; without this test the subtraction
  // below could wrap around.
  if (bytes.size() < 2 + kCheckBytes) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - kCheckBytes);
  std::uint64_t check = 0;
  for (std::size_t i = 0; i < kCheckBytes; ++i) {
    check |= std::uint64_t{static_cast<unsigned char>(bytes[body.size() + i])} << (8 * i);
  }
  if (check != check_of(body, key)) return std::nullopt;

  EntryReader reader(body);
  if (reader.byte() != kEntryFormat) return std::nullopt;
  const std::optional<unsigned char> flags = reader.byte();
  if (!flags || (*flags & ~kKnownFlags) != 0) return std::nullopt;
  DecodedEntry entry;
  entry.with_uses = (*flags & kUsesGathered) != 0;
  // The encoder sets the other flags only along with kUsesGathered, so 3 can pass here but 2
  // cannot.
  if (!entry.with_uses && *flags != 0) return std::nullopt;

  const std::optional<std::uint64_t> text_bytes = reader.varint();
  if (!text_bytes) return std::nullopt;
  entry.indexed.text_bytes = *text_bytes;

  const std::optional<std::uint64_t> symbols = reader.count();
  if (!symbols) return std::nullopt;
  entry.indexed.symbols.reserve(*symbols);
  for (std::uint64_t i = 0; i < *symbols; ++i) {
    SymbolEntry symbol;
    std::optional<std::uint64_t> length = reader.varint();
    std::optional<std::string> name = length ? reader.text(*length) : std::nullopt;
    const std::optional<unsigned char> kind = reader.byte();
    const std::optional<std::uint64_t> line = reader.varint();
    // Extraction reads UTF-8 texts only, and a line lies within the text.
    if (!name || !is_valid_utf8(*name) || !kind || *kind > kLastKind || !line || *line == 0 ||
        *line - 1 > entry.indexed.text_bytes) {
      return std::nullopt;
    }
    symbol.name = std::move(*name);
    symbol.kind = static_cast<SymbolKind>(*kind);
    symbol.line = *line;
    length = reader.varint();
    if (!length) return std::nullopt;
    if (*length != 0) {
      std::optional<std::string> signature = reader.text(*length - 1);
      if (!signature || !is_valid_utf8(*signature)) return std::nullopt;
      symbol.signature = std::move(*signature);
    }
    entry.indexed.symbols.push_back(std::move(symbol));
  }
  entry.indexed.extents.reserve(entry.indexed.symbols.size());
  for (const SymbolEntry& symbol : entry.indexed.symbols) {
    const std::optional<std::uint64_t> more_lines = reader.varint();
    // Keeps the sum of first line and further lines, taken below, from overflowing.
    if (!more_lines || *more_lines > ~std::uint64_t{0} - symbol.line) return std::nullopt;
    const std::optional<std::uint64_t> length = reader.varint();
    std::optional<std::string> container = length ? reader.text(*length) : std::nullopt;
    if (!container) return std::nullopt;
    entry.indexed.extents.push_back(SymbolExtent{symbol.line + *more_lines, std::move(*container)});
  }

  if (entry.with_uses) {
    entry.indexed.uses.generated = (*flags & kGenerated) != 0;
    entry.indexed.uses.minified = (*flags & kMinified) != 0;
    const std::optional<std::uint64_t> names = reader.count();
    if (!names) return std::nullopt;
    entry.indexed.uses.names.reserve(*names);
    NameId previous = 0;
    for (std::uint64_t i = 0; i < *names; ++i) {
      const std::optional<std::uint64_t> step = reader.varint();
      // Sorted and each once: every step but the first moves on, and none
      // wraps around.
      if (!step || (i > 0 && *step == 0) || *step > ~NameId{0} - previous) return std::nullopt;
      previous += *step;
      entry.indexed.uses.names.push_back(previous);
    }
    if ((*flags & kLinesKept) != 0) {
      const std::optional<std::uint64_t> length = reader.count();
      const std::optional<std::string> block = length ? reader.text(*length) : std::nullopt;
      std::optional<NameLines> lines =
          block ? NameLines::from_bytes(*block, entry.indexed.uses.names.size(), entry.indexed.text_bytes)
                : std::nullopt;
      if (!lines) return std::nullopt;
      entry.indexed.uses.lines = std::move(*lines);
    }
  }
  // Bytes left over mean that the fields were not laid out as encode_entry lays them out, even
  // though each one read was valid.
  if (!reader.at_end()) return std::nullopt;
  return entry;
}

}  // namespace brevlo
