#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cache/indexed_file.h"

namespace brevlo {

// The bytes a stored extraction result is kept as: what the text gave
// (symbols, the text's size and, when gathered, its uses), never where it was
// read or when, so that one entry serves every copy of the same content.
// The entry is bound to its key (the content and what produced it): the check
// covers the key too, so an entry that a damaged index hands out for another
// key is refused, though it is whole.
//
//   version         1 byte (kEntryFormat)
//   flags           1 byte: 1 uses gathered, 2 generated, 4 minified, 8 lines
//                   of the uses kept
//   text bytes      varint
//   symbols         varint count, then per symbol: varint name length, name,
//                   kind byte, varint line (>= 1), varint signature length
//                   plus one (0: none), signature
//   extents         per symbol, in the same order: varint lines from its
//                   first to its last, varint container length, container
//   uses            when gathered: varint count, then the sorted names as
//                   varint differences from the previous one (the first
//                   from 0), every difference after the first at least 1
//   lines           when kept: varint length, then the block of
//                   NameLines::bytes for those names and their text's line
//                   starts, each line within the text
//   check           8 bytes, little-endian XXH3-64 of everything before,
//                   seeded with the XXH3-64 of the key
//
// Varints are LEB128, at most ten bytes, no overlong last byte.
inline constexpr unsigned char kEntryFormat = 4;

std::string encode_entry(const IndexedFile& indexed, bool with_uses, std::string_view key);

// An entry's result and whether it holds uses; nothing for any byte string
// that encode_entry did not write for `key` (another key, another version, a
// wrong check, a truncation, a count beyond the bytes left, a kind out of
// range, a line past the text's bytes, a last line beyond the largest, a name or signature that is not UTF-8,
// bytes left over): what a cache serves must be what extraction could have
// given. The result has no read stamp.
struct DecodedEntry {
  IndexedFile indexed;
  bool with_uses = false;
};
std::optional<DecodedEntry> decode_entry(std::string_view bytes, std::string_view key);

}  // namespace brevlo
