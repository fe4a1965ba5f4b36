/*
 * Compares the JSON text of context maps with exact strings, and the functions that compute sizes
 * with the length of that text. The sizes are checked for whole maps, for their pieces added up,
 * and for a GrowingMapSize that follows a map as symbols are added. Any change to the text
 * therefore needs the same change in the size functions, or these tests fail.
 */
#include "context_map/context_map_json.h"

#include <gtest/gtest.h>

#include "context_map/map_format.h"
#include "json/json_string.h"

namespace brevlo {
namespace {

// A failed serialization is recorded as a test failure and gives an empty string, so value() is
// not called on an error and the caller's comparison still runs.
std::string serialize(const ContextMap& map) {
  Result<std::string> text = serialize_context_map(map);
  EXPECT_TRUE(text.ok());
  return text.ok() ? text.value() : std::string();
}

TEST(ContextMapJson, EmptyMapIsTwentyTwoBytes) {
  ContextMap map;
  EXPECT_EQ(serialize(map), R"({"root":"","files":[]})");
  EXPECT_EQ(serialized_size(map), 22u);
  EXPECT_EQ(empty_map_size(""), 22u);
}

TEST(ContextMapJson, WorkedExample) {
  ContextMap map{"/w", {FileEntry{"a.py", {SymbolEntry{"f", SymbolKind::Function, 3, std::nullopt}}}}};
  const std::string expected =
      R"({"root":"/w","files":[{"path":"a.py","symbols":[{"name":"f","kind":"function","line":3,"signature":null}]}]})";
  EXPECT_EQ(serialize(map), expected);
  // The pieces add up: 24 bytes for the map with root "/w", 28 for the file object with an empty
  // symbol list, and 56 for the symbol.
  EXPECT_EQ(serialized_size(map), 108u);
}

TEST(ContextMapJson, EveryKindAndSeveralFiles) {
  ContextMap map{"r", {}};
  FileEntry a{"a", {}};
  const SymbolKind kinds[] = {SymbolKind::Class,    SymbolKind::Function, SymbolKind::Method, SymbolKind::Interface,
                              SymbolKind::Type,     SymbolKind::Variable, SymbolKind::Other};
  // The order of kinds[] must match the list of names below, since the expected text is built from
  // the names in sequence.
  for (SymbolKind kind : kinds) a.symbols.push_back({"n", kind, 10, "s"});
  map.files = {a, FileEntry{"b", {}}};
  // The percent sign is a placeholder that each kind's name replaces; it occurs nowhere else in
  // the template.
  const std::string sym = R"({"name":"n","kind":"%","line":10,"signature":"s"})";
  std::string syms;
  for (const char* k : {"class", "function", "method", "interface", "type", "variable", "other"}) {
    if (!syms.empty()) syms += ',';
    std::string one = sym;
    one.replace(one.find('%'), 1, k);
    syms += one;
  }
  EXPECT_EQ(serialize(map), R"({"root":"r","files":[{"path":"a","symbols":[)" + syms +
                                R"(]},{"path":"b","symbols":[]}]})");
}

TEST(JsonString, EscapeTable) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"", R"("")"},
      {"\"", R"("\"")"},
      {"\\", R"("\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\0", 1), R"("\u0000")"},
      {"\x1f", R"("\u001f")"},
      {"\x0b", R"("\u000b")"},
      {"\x1b[0m", R"("\u001b[0m")"},
      {"/\x7f", "\"/\x7f\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"a\tb\"c\\d", R"("a\tb\"c\\d")"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_json_string(out, c.in);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(json_string_size(c.in), c.out.size());
  }
  // Every control byte takes an escape; nothing above 0x1F but '"' and '\\' does.
  for (int b = 0; b < 256; ++b) {
    std::string in(1, static_cast<char>(b));
    std::string out;
    append_json_string(out, in);
    bool escaped = b < 0x20 || b == '"' || b == '\\';
    // An unescaped byte takes three bytes with its quotes, while the shortest escape makes four.
    // Bytes from 0x80 up are passed alone here, which is not valid UTF-8, and are still expected
    // to come out as one byte.
    EXPECT_EQ(out.size() > 3, escaped) << b;
    EXPECT_EQ(json_string_size(in), out.size()) << b;
  }
}

TEST(ContextMapJson, PiecewiseSizesAddUp) {
  SymbolEntry with{"caf\xC3\xA9\t", SymbolKind::Interface, 1234567, "sig \"q\" \x01"};
  SymbolEntry without{"f", SymbolKind::Function, 3, std::nullopt};
  // The largest 64-bit line number takes 20 digits. An empty signature is written as two quotes,
  // unlike an absent one, which is written as null.
  SymbolEntry empty_sig{"g", SymbolKind::Type, 18446744073709551615ull, ""};
  ContextMap map{"/root\\x", {FileEntry{"p\x02", {with, without, empty_sig}}}};
  std::uint64_t expected = empty_map_size(map.root) + empty_file_object_size(map.files[0].path) +
                           symbol_object_size(with) + symbol_object_size(without) +
                           symbol_object_size(empty_sig) + 2;  // two commas between symbols
  EXPECT_EQ(serialized_size(map), expected);
  // Taking the empty map and the empty file object away from a map with one symbol leaves that
  // symbol's own bytes: 102 - 22 - 24 = 56.
  EXPECT_EQ(symbol_object_size(without), serialize(ContextMap{"", {FileEntry{"", {without}}}}).size() -
                                             empty_map_size("") - empty_file_object_size(""));
}

// A map grown symbol by symbol, into new entries and into entries it holds,
// measures at every step what its text measures.
TEST(ContextMapJson, GrowingSizeFollowsTheText) {
  const SymbolEntry symbols[] = {{"caf\xC3\xA9", SymbolKind::Class, 10, "class \"q\"\t"},
                                 {"f", SymbolKind::Function, 3, std::nullopt},
                                 {"g", SymbolKind::Type, 18446744073709551615ull, ""}};
  // (entry, symbol): entry == files.size() makes a new entry.
  const std::pair<std::size_t, std::size_t> steps[] = {{0, 0}, {0, 1}, {1, 2}, {0, 2}, {2, 1}, {1, 0}};
  ContextMap map{"/r\x01", {}};
  GrowingMapSize size(map.root);
  EXPECT_EQ(size.bytes(), serialized_size(map));
  const char* const paths[] = {"a.py", "d\\e.ts", ""};
  for (const auto& [entry, symbol] : steps) {
    const std::uint64_t symbol_bytes = symbol_object_size(symbols[symbol]);
    if (entry == map.files.size()) {
      // A new entry is measured together with its first symbol. Later symbols take the other pair
      // of calls, because in JSON each of them also brings a comma.
      const std::uint64_t grown = size.with_new_file(paths[entry], symbol_bytes);
      size.add_new_file(grown);
      map.files.push_back(FileEntry{paths[entry], {symbols[symbol]}});
    } else {
      const std::uint64_t grown = size.with_symbol(symbol_bytes);
      size.add_symbol(grown);
      map.files[entry].symbols.push_back(symbols[symbol]);
    }
    SCOPED_TRACE(serialize(map));
    EXPECT_EQ(size.bytes(), serialized_size(map));
  }
}

}  // namespace
}  // namespace brevlo
