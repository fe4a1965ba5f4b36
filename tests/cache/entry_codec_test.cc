/*
 * Tests that cache entries survive encoding and decoding, and that bytes encode_entry would not
 * write are refused. The builder functions assemble an IndexedFile step by step: file_with makes
 * the base, and with_lines and with_extents add optional parts. The round trip sends such values
 * through encode_entry and decode_entry under one key. The damage test alters a finished entry, so
 * the check at its end no longer matches. The last test writes bodies by hand and seals them with
 * with_check, so that the decoder has to judge the content itself.
 */
#include "cache/entry_codec.h"

#include <gtest/gtest.h>
#include <xxhash.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevlo {
namespace {

// The generated and minified marks are part of the uses, so an entry encoded without uses loses
// them along with the names.
IndexedFile file_with(std::vector<SymbolEntry> symbols, std::vector<NameId> uses = {}, bool generated = false,
                      bool minified = false) {
  IndexedFile indexed;
  // This count also limits line numbers: a text of n bytes has at most n + 1 lines, so 4322 is the
  // highest line the rows may give a symbol or a use.
  indexed.text_bytes = 4321;
  indexed.symbols = std::move(symbols);
  // The ids must be strictly ascending, because an entry stores each as its distance from the one
  // before and a distance of 0 is refused.
  indexed.uses.names = std::move(uses);
  indexed.uses.generated = generated;
  indexed.uses.minified = minified;
  return indexed;
}

// `indexed` with the lines of its uses kept: the i-th name's from
// lines[starts[i]] on.
IndexedFile with_lines(IndexedFile indexed, std::vector<std::uint32_t> starts, std::vector<std::uint32_t> lines) {
  // `starts` has one element more than there are names. With {0, 2, 2, 4} the first name has
  // lines[0] and lines[1], the second none, and the third lines[2] and lines[3].
  indexed.uses.lines = NameLines::from_lines(starts, lines, std::vector<LineStart>{{}, {40, 2000}, {41, 4000}});
  return indexed;
}

// Extents run parallel to the symbols, one for each in the same order, so a list given here needs
// as many elements as the file has symbols.
IndexedFile with_extents(IndexedFile indexed, std::vector<SymbolExtent> extents) {
  indexed.extents = std::move(extents);
  return indexed;
}

// The key the tests' entries are stored under.
constexpr std::string_view kKey = "content and producer";

// `body` followed by its check for kKey, as encode_entry ends an entry.
std::string with_check(std::string body) {
  // The hash of the key seeds the hash of the body. The key itself is not stored, yet an entry
  // read back under another key fails its check.
  const std::uint64_t check = XXH3_64bits_withSeed(body.data(), body.size(), XXH3_64bits(kKey.data(), kKey.size()));
  // Lowest byte first, written by shifts so that the result does not depend on the machine's byte
  // order.
  for (int i = 0; i < 8; ++i) body.push_back(static_cast<char>(check >> (8 * i)));
  return body;
}

// Takes int because a value such as 0xff in a braced list of signed char would be a narrowing
// error. Only the low eight bits of each value are kept.
std::string bytes(std::initializer_list<int> values) {
  std::string out;
  for (int value : values) out.push_back(static_cast<char>(value));
  return out;
}

TEST(EntryCodec, DecodesWhatItEncodes) {
  struct Row {
    const char* name;
    IndexedFile indexed;
    bool with_uses;
  };
  const Row rows[] = {
      {"nothing declared", file_with({}), false},
      {"nothing declared, no uses", file_with({}), true},
      {"symbols with and without signatures",
       file_with({{"Parser", SymbolKind::Class, 3, "class Parser"},
                  {"parse", SymbolKind::Method, 12, std::nullopt},
                  {"empty_signature", SymbolKind::Function, 13, ""}}),
       false},
      {"every kind, names and signatures beyond ASCII and with NUL bytes",
       file_with({{"Größe", SymbolKind::Variable, 1, "const Größe = 1"},
                  {std::string("a\0b", 3), SymbolKind::Interface, 2, std::string("x\0", 2)},
                  {"T", SymbolKind::Type, 3, "type T"},
                  {"O", SymbolKind::Other, 4, std::nullopt},
                  {"f", SymbolKind::Function, 5, std::nullopt},
                  {"m", SymbolKind::Method, 6, std::nullopt},
                  {"C", SymbolKind::Class, 4322, std::nullopt}}),
       false},
      {"uses from 0 to the largest id, generated and minified",
       file_with({{"f", SymbolKind::Function, 1, "fn f()"}}, {0, 1, 128, 0xfffffffffffffffeULL, ~NameId{0}}, true,
                 true),
       true},
      {"uses only, no symbols", file_with({}, {7, 300, 70000}), true},
      {"the lines of the uses kept, a name without any, the text's last line",
       with_lines(file_with({{"f", SymbolKind::Function, 1, "fn f()"}}, {7, 300, 70000}, false, true), {0, 2, 2, 4},
                  {1, 200, 3, 4322}),
       true},
      {"lines kept for no names", with_lines(file_with({}), {0}, {}), true},
      {"last lines and containers", with_extents(file_with({{"Index", SymbolKind::Class, 3, "class Index {"},
                                                            {"add", SymbolKind::Method, 5, "void add();"},
                                                            {"Größe", SymbolKind::Function, 9, std::nullopt}}),
                                                 {{40, ""}, {5, "Index"}, {std::uint64_t{1} << 40, "Ä::B"}}),
       false},
  };
  for (const Row& row : rows) {
    const std::string encoded = encode_entry(row.indexed, row.with_uses, kKey);
    const std::optional<DecodedEntry> decoded = decode_entry(encoded, kKey);
    ASSERT_TRUE(decoded) << row.name;
    EXPECT_EQ(decoded->with_uses, row.with_uses) << row.name;
    // Also tells a missing signature from an empty one: std::nullopt and "" must come back as they
    // went in.
    EXPECT_EQ(decoded->indexed.symbols, row.indexed.symbols) << row.name;
    // A result without extents is read back with each symbol ending on its
    // first line, at the top level.
    std::vector<SymbolExtent> extents = row.indexed.extents;
    for (std::size_t i = extents.size(); i < row.indexed.symbols.size(); ++i) {
      extents.push_back(SymbolExtent{row.indexed.symbols[i].line, ""});
    }
    EXPECT_EQ(decoded->indexed.extents, extents) << row.name;
    EXPECT_EQ(decoded->indexed.text_bytes, row.indexed.text_bytes) << row.name;
    EXPECT_EQ(decoded->indexed.uses, row.with_uses ? row.indexed.uses : FileUses{}) << row.name;
    EXPECT_FALSE(decoded->indexed.read) << row.name;
    // The encoding has one form for each content. This holds for rows without extents too, since
    // leaving them out gives the same bytes as spelling out the defaults filled in above.
    EXPECT_EQ(encode_entry(decoded->indexed, decoded->with_uses, kKey), encoded) << row.name;
  }
}

TEST(EntryCodec, EveryTruncationAndEveryFlippedBitIsRefused) {
  // Symbols, uses, a mark and lines are all present, so the damage below reaches every optional
  // block.
  const std::string encoded =
      encode_entry(with_lines(file_with({{"Parser", SymbolKind::Class, 3, "class Parser"},
                                         {"run", SymbolKind::Method, 9, {}}},
                                        {5, 99, 1000}, true),
                              {0, 1, 3, 4}, {3, 9, 300, 7}),
                   true, kKey);
  // A whole entry handed out for another key, as a damaged index does.
  EXPECT_FALSE(decode_entry(encoded, "content and producez"));
  EXPECT_FALSE(decode_entry(encoded, ""));
  for (std::size_t size = 0; size < encoded.size(); ++size) {
    EXPECT_FALSE(decode_entry(encoded.substr(0, size), kKey)) << "first " << size << " bytes";
  }
  for (std::size_t at = 0; at < encoded.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string damaged = encoded;
      // The loop runs through the check's own eight bytes as well, so a damaged check is refused
      // just like a damaged body.
      damaged[at] = static_cast<char>(damaged[at] ^ (1 << bit));
      EXPECT_FALSE(decode_entry(damaged, kKey)) << "byte " << at << " bit " << bit;
    }
  }
  // Covers an entry that grew, which the loops above do not. Adding a char, not a string literal,
  // really appends the NUL.
  EXPECT_FALSE(decode_entry(encoded + '\0', kKey));
}

// Bodies with a right check that encode_entry never writes.
TEST(EntryCodec, RefusesWellCheckedBytesItDoesNotWrite) {
  struct Row {
    const char* name;
    // Numbers are varints: seven bits a byte, lowest first, with the high bit set on all but the
    // last. Nine 0xff bytes hold 63 bits, so a tenth byte may be at most 0x01.
    std::string body;
  };
  // A body holds the format, flags (1 uses, 2 generated, 8 lines), the text's byte count, the
  // symbol count, the symbols, then the uses. A lone symbol is name length, name, kind, first
  // line, signature length plus one (0 for none), distance to its last line, container length and
  // container. Uses are a count and the id distances; with flag 8 a block follows, led by its
  // length in bytes.
  const Row rows[] = {
      {"empty", ""},
      {"version only", bytes({kEntryFormat})},
      {"another version", bytes({kEntryFormat + 1, 0, 0, 0})},
      {"an unknown flag", bytes({kEntryFormat, 16, 0, 0})},
      {"lines without uses", bytes({kEntryFormat, 8, 0, 0})},
      {"lines missing their block", bytes({kEntryFormat, 9, 3, 0, 1, 7})},
      {"lines of fewer names than the uses", bytes({kEntryFormat, 9, 3, 0, 1, 7, 1, 0})},
      {"lines of more names than the uses", bytes({kEntryFormat, 9, 3, 0, 1, 7, 5, 0, 1, 1, 1, 2})},
      {"a line past the text's last", bytes({kEntryFormat, 9, 3, 0, 1, 7, 3, 0, 1, 5})},
      {"a line start past the text", bytes({kEntryFormat, 9, 3, 0, 1, 7, 5, 2, 1, 4, 1, 1})},
      {"a line repeated", bytes({kEntryFormat, 9, 3, 0, 1, 7, 4, 0, 2, 1, 0})},
      {"lines beyond their block", bytes({kEntryFormat, 9, 3, 0, 1, 7, 3, 0, 3, 1})},
      {"generated without uses", bytes({kEntryFormat, 2, 0, 0})},
      {"no symbol count", bytes({kEntryFormat, 0, 0})},
      {"a symbol count beyond the bytes", bytes({kEntryFormat, 0, 0, 5, 1, 'a'})},
      {"a name beyond the bytes", bytes({kEntryFormat, 0, 0, 1, 9, 'a', 0, 1, 0})},
      {"a kind past the last", bytes({kEntryFormat, 0, 0, 1, 1, 'a', 7, 1, 0})},
      {"line 0", bytes({kEntryFormat, 0, 0, 1, 1, 'a', 0, 0, 0})},
      {"a line past the text's bytes", bytes({kEntryFormat, 0, 3, 1, 1, 'a', 0, 5, 0, 0, 0})},
      {"a name that is not UTF-8", bytes({kEntryFormat, 0, 9, 1, 2, 'a', 0xff, 0, 1, 0, 0, 0})},
      {"a name cut inside a character", bytes({kEntryFormat, 0, 9, 1, 2, 'a', 0xc3, 0, 1, 0, 0, 0})},
      {"a surrogate in a signature", bytes({kEntryFormat, 0, 9, 1, 1, 'a', 0, 1, 4, 0xed, 0xa0, 0x80, 0, 0})},
      {"a signature beyond the bytes", bytes({kEntryFormat, 0, 0, 1, 1, 'a', 0, 1, 5, 'x'})},
      {"no extent", bytes({kEntryFormat, 0, 0, 1, 1, 'a', 0, 1, 0})},
      {"a container beyond the bytes", bytes({kEntryFormat, 0, 0, 1, 1, 'a', 0, 1, 0, 0, 4, 'A'})},
      {"a last line past the largest",
       bytes({kEntryFormat, 0, 0, 1, 1, 'a', 0, 2, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01, 0})},
      {"an entry of the format before, which held no extents", bytes({1, 0, 0, 1, 1, 'a', 0, 1, 0})},
      {"bytes after the symbols", bytes({kEntryFormat, 0, 0, 0, 0})},
      {"an overlong varint", bytes({kEntryFormat, 0, 0x80, 0x00, 0})},
      {"a varint of eleven bytes",
       bytes({kEntryFormat, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 0})},
      {"a varint past 64 bits",
       bytes({kEntryFormat, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x02, 0})},
      {"uses missing their count", bytes({kEntryFormat, 1, 0, 0})},
      {"a use repeated", bytes({kEntryFormat, 1, 0, 0, 2, 5, 0})},
      {"uses past the largest id",
       bytes({kEntryFormat, 1, 0, 0, 2, 0x02, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01})},
      {"a use count beyond the bytes", bytes({kEntryFormat, 1, 0, 0, 9, 1})},
  };
  for (const Row& row : rows) EXPECT_FALSE(decode_entry(with_check(row.body), kKey)) << row.name;
  // The rows' shapes are refused for what they hold, not for their check.
  EXPECT_TRUE(decode_entry(with_check(bytes({kEntryFormat, 1, 0, 0, 2, 1, 0x02})), kKey));
  EXPECT_TRUE(decode_entry(with_check(bytes({kEntryFormat, 9, 3, 0, 1, 7, 3, 0, 1, 4})), kKey));
  EXPECT_TRUE(decode_entry(with_check(bytes({kEntryFormat, 9, 3, 0, 1, 7, 4, 0, 2, 1, 1})), kKey));
  // A line start may lie at the very end of the text, offset 3 of 3 bytes; offset 4 is refused.
  EXPECT_TRUE(decode_entry(with_check(bytes({kEntryFormat, 9, 3, 0, 1, 7, 5, 2, 1, 3, 1, 1})), kKey));
  // There are seven kinds, numbered from 0, so 6 is the last.
  EXPECT_TRUE(decode_entry(with_check(bytes({kEntryFormat, 0, 0, 1, 1, 'a', 6, 1, 0, 0, 0})), kKey));
  EXPECT_TRUE(decode_entry(with_check(bytes({kEntryFormat, 0, 0, 1, 1, 'a', 0, 1, 0, 2, 1, 'A'})), kKey));
  // The same limit for a symbol's first line: 4 passes with three bytes of text, 5 does not.
  EXPECT_TRUE(decode_entry(with_check(bytes({kEntryFormat, 0, 3, 1, 1, 'a', 0, 4, 0, 0, 0})), kKey));
  // Lengths count bytes, not characters: the name is one character of two bytes, and the 4
  // announces a signature of three bytes, again one character.
  EXPECT_TRUE(decode_entry(with_check(bytes({kEntryFormat, 0, 9, 1, 2, 0xc3, 0xa9, 0, 1, 4, 0xe2, 0x82, 0xac, 0, 0})), kKey));
}

}  // namespace
}  // namespace brevlo
