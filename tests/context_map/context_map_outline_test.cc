/*
 * Tests the outline form of a context map, a line-based text with the root first, then each path
 * followed by its indented declarations. Fixed examples pin the exact text and its escapes. A
 * small reader written here then parses the outlines of random maps back and compares them with
 * the input. The remaining tests hold GrowingMapSize to the length of the real text and check the
 * lower bound for symbol sizes, the latter in both formats.
 */
#include "context_map/context_map_outline.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context_map/map_format.h"
#include "support/random_map_input.h"

namespace brevlo {
namespace {

SymbolEntry symbol(std::string name, SymbolKind kind, std::uint64_t line, std::optional<std::string> signature) {
  return SymbolEntry{std::move(name), kind, line, std::move(signature)};
}

// A declaration line is two spaces, the line number, the kind and the text, with one space between
// them. An empty signature still counts as a signature: "x" is written with nothing after
// "variable ", and its name does not appear. A space that opens a root or path becomes \x20,
// because a leading space is what marks a declaration; inside a signature it needs no escape.
TEST(ContextMapOutline, WritesRootPathsAndDeclarationLines) {
  struct Case {
    const char* label;
    ContextMap map;
    std::string_view text;
  } cases[] = {
      {"no files", {"/w", {}}, "/w\n"},
      {"an empty root", {"", {}}, "\n"},
      {"the signature, else the name",
       {"/w",
        {{"src/app.py",
          {symbol("App", SymbolKind::Class, 12, "class App(Base)"), symbol("run", SymbolKind::Method, 30, std::nullopt),
           symbol("x", SymbolKind::Variable, 18446744073709551615ull, "")}},
         {"b.ts", {symbol("T", SymbolKind::Type, 1, "type T = A | B")}}}},
       "/w\nsrc/app.py\n  12 class class App(Base)\n  30 method run\n  18446744073709551615 variable \nb.ts\n"
       "  1 type type T = A | B\n"},
      {"a file without declarations", {"/w", {{"a.py", {}}}}, "/w\na.py\n"},
      {"line breaks, tabs and backslashes",
       {"/w\n", {{"a\\b\n.py", {symbol("f", SymbolKind::Function, 2, "fn f(\r\n\ta: &str)")}}}},
       "/w\\n\na\\\\b\\n.py\n  2 function fn f(\\r\\n\\ta: &str)\n"},
      {"other C0 controls and DEL as \\xHH", {"/\x01", {{"a\x1f\x7f", {symbol("\x08", SymbolKind::Other, 3, std::nullopt)}}}},
       "/\\x01\na\\x1f\\x7f\n  3 other \\x08\n"},
      {"C1 controls and the Unicode line breaks as \\uHHHH",
       {"/w", {{"a\xC2\x85" "b", {symbol("f", SymbolKind::Function, 4, "f\xE2\x80\xA8g\xE2\x80\xA9h\xC2\x9F")}}}},
       "/w\na\\u0085b\n  4 function f\\u2028g\\u2029h\\u009f\n"},
      {"other characters copied",
       {"/w", {{"caf\xC3\xA9 \"x\"/\xE2\x80\xA7.rs", {symbol("f", SymbolKind::Function, 5, " \xC2\xA0 \xF0\x9F\x98\x80")}}}},
       "/w\ncaf\xC3\xA9 \"x\"/\xE2\x80\xA7.rs\n  5 function  \xC2\xA0 \xF0\x9F\x98\x80\n"},
      {"a space opening a path, not one inside it or opening a signature",
       {" /w", {{" a b", {symbol("f", SymbolKind::Function, 6, " f")}}}},
       "\\x20/w\n\\x20a b\n  6 function  f\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text = write_outline(c.map);
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(outline_size(c.map), text.size());
    Result<std::string> through_format = write_map_text(c.map, MapFormat::Outline);
    ASSERT_TRUE(through_format.ok());
    EXPECT_EQ(*through_format, text);
  }
}

// A reader of the outline as its header describes it.
std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    // The writer doubles a literal backslash, so in its output a backslash is always followed by
    // the character that selects the escape.
    const char letter = text[++i];
    if (letter == 'n') {
      out.push_back('\n');
    } else if (letter == 'r') {
      out.push_back('\r');
    } else if (letter == 't') {
      out.push_back('\t');
    } else if (letter == 'x') {
      out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
      // Skips the two hex digits; the loop's own increment then moves past the last of them.
      i += 2;
    } else if (letter == 'u') {
      const unsigned point = static_cast<unsigned>(std::stoi(std::string(text.substr(i + 1, 4)), nullptr, 16));
      if (point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (point >> 6)));
      } else {
        out.push_back(static_cast<char>(0xE0 | (point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
      }
      // The last six bits form the final byte in both the two-byte and the three-byte form.
      out.push_back(static_cast<char>(0x80 | (point & 0x3F)));
      i += 4;
    } else {
      // This is where a doubled backslash ends up: the second one is copied as it is.
      out.push_back(letter);
    }
  }
  return out;
}

// What the reader recovers from one declaration line. The text may have been a signature or a
// name, since the outline doesn't tell which. The defaulted comparisons here and in the two
// structs below let a whole outline be compared at once.
struct ReadDeclaration {
  std::uint64_t line;
  std::string kind;
  std::string text;
  bool operator==(const ReadDeclaration&) const = default;
};
struct ReadFile {
  std::string path;
  std::vector<ReadDeclaration> declarations;
  bool operator==(const ReadFile&) const = default;
};
struct ReadOutline {
  std::string root;
  std::vector<ReadFile> files;
  bool operator==(const ReadOutline&) const = default;
};

// Splits at line feeds before it undoes any escape, so a line feed inside a name or path must have
// been escaped by the writer. After the root, the first character alone decides: a space means a
// declaration of the latest path, anything else, even an empty line, a new path.
ReadOutline read_outline(std::string_view text) {
  ReadOutline read;
  // The root is recognized by its position and not by its content, because it may be empty and
  // then looks like an empty path.
  bool first = true;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    EXPECT_NE(end, std::string_view::npos) << "a line without its line feed";
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    if (first) {
      read.root = unescape(line);
      first = false;
    } else if (!line.starts_with(' ')) {
      read.files.push_back(ReadFile{unescape(line), {}});
    } else {
      EXPECT_TRUE(line.starts_with("  ")) << line;
      EXPECT_FALSE(read.files.empty()) << "a declaration before any path";
      // Only the first two spaces after the indent separate fields; later ones belong to the text.
      // In "  12 class class App(Base)" they are at 4 and 10, which gives "12", "class" and "class
      // App(Base)".
      const std::size_t number_end = line.find(' ', 2);
      const std::size_t kind_end = line.find(' ', number_end + 1);
      // Stops at a line that can't be taken apart, since back() needs a file and the substrings
      // need both spaces. The caller then compares what was read so far.
      if (read.files.empty() || kind_end == std::string_view::npos) return read;
      read.files.back().declarations.push_back(
          ReadDeclaration{std::stoull(std::string(line.substr(2, number_end - 2))),
                          std::string(line.substr(number_end + 1, kind_end - number_end - 1)),
                          unescape(line.substr(kind_end + 1))});
    }
  }
  return read;
}

// Whatever the texts hold, a reader that splits at line feeds gets back the
// root, each path and each declaration's line, kind and text.
TEST(ContextMapOutline, ReadsBackOnRandomMaps) {
  testing::RandomMapInput input(4711);
  for (int round = 0; round < 500; ++round) {
    ContextMap map{input.text(8), input.files()};
    // At times the first path is replaced by text from the same source as the root, so that paths
    // are tested with such text too.
    if (input.below(2) == 0 && !map.files.empty()) map.files[0].path = input.text(6);
    ReadOutline expected{map.root, {}};
    for (const FileEntry& file : map.files) {
      expected.files.push_back(ReadFile{file.path, {}});
      for (const SymbolEntry& s : file.symbols) {
        // Makes the writer's choice again: the signature if there is one, even an empty one, and
        // the name otherwise.
        expected.files.back().declarations.push_back(ReadDeclaration{
            s.line, std::string(symbol_kind_text(s.kind)), s.signature ? *s.signature : s.name});
      }
    }
    const std::string text = write_outline(map);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + text);
    ASSERT_EQ(read_outline(text), expected);
    ASSERT_EQ(outline_size(map), text.size());
  }
}

// A map grown symbol by symbol measures at every step what its outline
// measures.
TEST(ContextMapOutline, GrowingSizeFollowsTheText) {
  testing::RandomMapInput input(99);
  for (int round = 0; round < 200; ++round) {
    const std::vector<FileEntry> files = input.files();
    ContextMap map{input.text(6), {}};
    GrowingMapSize size(map.root, MapFormat::Outline);
    ASSERT_EQ(size.bytes(), outline_size(map));
    for (const FileEntry& file : files) {
      for (const SymbolEntry& s : file.symbols) {
        // The first symbol must open an entry, as back() needs one to exist. After that the draw
        // decides, so a symbol may join an entry with another file's path, and one path may appear
        // in several entries. That does no harm here, because only the sizes are compared.
        const bool new_entry = map.files.empty() || input.below(2) == 0;
        if (new_entry) {
          size.add_new_file(size.with_new_file(file.path, size.symbol_size(s)));
          map.files.push_back(FileEntry{file.path, {s}});
        } else {
          size.add_symbol(size.with_symbol(size.symbol_size(s)));
          map.files.back().symbols.push_back(s);
        }
        // Checked after each symbol and not once at the end, so a failure shows the step where the
        // size first went wrong.
        ASSERT_EQ(size.bytes(), outline_size(map)) << write_outline(map);
      }
    }
  }
}

// The size a symbol takes at least, which packing compares with the room
// left before measuring: never more than the size, and the size itself for
// texts that need no escapes.
TEST(MapFormat, LeastSymbolSizeBoundsTheSize) {
  testing::RandomMapInput input(7);
  // None of these texts needs an escape, so the bound has to be exact. They cover a signature, no
  // signature and an empty one. In the outline the first takes 35 bytes: 2 for the indent, 2 for
  // "12", 8 for "function", 20 for the signature, 2 for the spaces between them and 1 for the line
  // feed.
  const SymbolEntry plain[] = {{"parse", SymbolKind::Function, 12, "fn parse(text: &str)"},
                               {"x", SymbolKind::Variable, 1, std::nullopt},
                               {"", SymbolKind::Other, 100, ""}};
  for (MapFormat format : {MapFormat::Json, MapFormat::Outline}) {
    SCOPED_TRACE(static_cast<int>(format));
    const GrowingMapSize size("", format);
    for (const SymbolEntry& s : plain) EXPECT_EQ(size.symbol_size_at_least(s), size.symbol_size(s)) << s.name;
    for (int round = 0; round < 200; ++round) {
      for (const FileEntry& file : input.files()) {
        // Random texts may need escapes, so the bound may be lower than the size here. It must not
        // be higher, or packing could turn away a symbol that fits.
        for (const SymbolEntry& s : file.symbols) ASSERT_LE(size.symbol_size_at_least(s), size.symbol_size(s));
      }
    }
  }
}

TEST(MapFormat, NamesAndTexts) {
  EXPECT_EQ(map_format_named("json"), MapFormat::Json);
  EXPECT_EQ(map_format_named("outline"), MapFormat::Outline);
  // Names must match exactly: a different case or a trailing space is refused, and so is an empty
  // name, which selects no default.
  for (const char* refused : {"", "JSON", "outline ", "text"}) EXPECT_EQ(map_format_named(refused), std::nullopt);
  // Ties the list of names to the lookup, so a name added to the list alone makes this fail.
  for (std::string_view name : map_format_names()) EXPECT_TRUE(map_format_named(name).has_value()) << name;
}

}  // namespace
}  // namespace brevlo
