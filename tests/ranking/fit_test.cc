/*
 * Checks how fit_to_budget picks a root text and fills a map with symbols until the budget's
 * bytes, four per token, are used up. Tables with worked sizes cover scores, extreme budgets, root
 * shortening and ordering. Two randomized tests then compare the result with reference_fit, a slow
 * version that measures a whole map for every candidate, once for JSON and once for the outline
 * form. The sizes rest on the empty JSON map taking 22 bytes and the empty outline a single line
 * feed.
 */
#include "ranking/fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "ranking/declaration_ranking.h"
#include "context_map/context_map_json.h"
#include "context_map/context_map_outline.h"
#include "support/random_map_input.h"

namespace brevlo {
namespace {

// Byte counts stop at this value when four times the budget would overflow.
constexpr std::uint64_t kMax = UINT64_MAX;

SymbolEntry symbol(std::string name, SymbolKind kind, std::uint64_t line,
                   std::optional<std::string> signature = std::nullopt) {
  return SymbolEntry{std::move(name), kind, line, std::move(signature)};
}

// The names of a map's symbols, file by file: "a.py:Foo,f|b.py:g".
std::string outline(const ContextMap& map) {
  std::string text;
  for (const FileEntry& file : map.files) {
    if (!text.empty()) text += '|';
    text += file.path + ':';
    for (std::size_t i = 0; i < file.symbols.size(); ++i) {
      if (i != 0) text += ',';
      text += file.symbols[i].name;
      // The line number follows each name, as in "a.py:Foo@5,f@3", so that tests of order can tell
      // apart symbols that share a name.
      text += '@' + std::to_string(file.symbols[i].line);
    }
  }
  return text;
}

// A symbol scores 8 per byte of its name, plus the bytes of its signature, plus a figure for its
// kind. "class Foo:" has 10 bytes, so Foo gets 24 + 10 + 80 = 114. A missing signature and an
// empty one both add nothing, and the two-byte é makes "café" count as 5.
TEST(Scores, WeightsLengthsAndSaturation) {
  struct Case {
    const char* label;
    SymbolEntry symbol;
    std::uint64_t score;
  } cases[] = {
      {"class with signature", symbol("Foo", SymbolKind::Class, 5, "class Foo:"), 8 * 3 + 10 + 80},
      {"function without signature", symbol("f", SymbolKind::Function, 3), 8 + 55},
      {"method, empty signature", symbol("m", SymbolKind::Method, 1, ""), 8 + 60},
      {"interface", symbol("I", SymbolKind::Interface, 1), 8 + 70},
      {"type", symbol("T", SymbolKind::Type, 1), 8 + 65},
      {"variable", symbol("v", SymbolKind::Variable, 1), 8 + 40},
      {"other, multi-byte name counts bytes", symbol("caf\xC3\xA9", SymbolKind::Other, 1), 8 * 5 + 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(symbol_score(c.symbol), c.score);
  }
  FileEntry file{"a.py", {cases[0].symbol, cases[1].symbol}};
  // The 114 and 63 are the scores of the two symbols, and the 4 is the length of "a.py" in bytes.
  EXPECT_EQ(file_score(file), 4 + 200 + 114 + 63);
}

TEST(FitToBudget, WorkedExamples) {
  const std::vector<FileEntry> files = {
      FileEntry{"a.py", {symbol("f", SymbolKind::Function, 3), symbol("Foo", SymbolKind::Class, 5, "class Foo:")}}};

  // 27 tokens are 108 bytes. Foo ranks first, 114 against 63, but does not fit with its signature,
  // so the fill moves on to f, which brings the map to exactly 108. This shows that the cap is
  // inclusive.
  FittedMap small = fit_to_budget("/w", files, 3, 27);
  EXPECT_EQ(serialize_context_map(small.map).value(),
            R"({"root":"/w","files":[{"path":"a.py","symbols":[{"name":"f","kind":"function","line":3,"signature":null}]}]})");
  EXPECT_EQ(small.stats, (IndexStats{.scanned_files = 3, .indexed_files = 1, .retained_files = 1, .token_budget = 27,
                                     .requested_bytes = 108, .effective_cap_bytes = 108, .output_bytes = 108}));

  // With 172 bytes both symbols fit, and they come out by score rather than in the input order.
  FittedMap large = fit_to_budget("/w", files, 3, 43);
  EXPECT_EQ(outline(large.map), "a.py:Foo@5,f@3");
  EXPECT_EQ(large.stats.output_bytes, serialized_size(large.map));
  EXPECT_LE(large.stats.output_bytes, 172u);

  // The full root would need 22 + 14 = 36 bytes against a cap of 32. "/Users/..." has 10
  // characters and lands exactly on 32.
  FittedMap app = fit_to_budget("/Users/dev/app", files, 1, 8);
  EXPECT_EQ(app.map, (ContextMap{"/Users/...", {}}));
  EXPECT_EQ(app.stats.output_bytes, 32u);
  EXPECT_EQ(app.stats.effective_cap_bytes, 32u);
  EXPECT_EQ(app.stats.retained_files, 0u);
}

// Budgets at the small and large ends, over one root and one small file.
TEST(FitToBudget, BudgetExtremes) {
  const std::vector<FileEntry> files = {FileEntry{"a.py", {symbol("f", SymbolKind::Function, 3)}},
                                        FileEntry{"b.py", {symbol("g", SymbolKind::Function, 4, "def g():")}}};
  // b.py scores higher because the 8 bytes of its signature count, so it comes first in every full
  // map expected below.
  const std::uint64_t full_size =
      serialized_size(ContextMap{"/w", {files[1], files[0]}});  // b.py scores higher
  // Budgets 1 to 5 ask for at most 20 bytes, less than the 22 of an empty map, so the cap is
  // raised to 22 and the output may exceed the request. At the other end, 4611686018427387903 is
  // 2^62 - 1 and times four gives kMax - 3 without overflow; one token more would wrap to 0, so
  // the request is held at kMax.
  struct Case {
    std::uint64_t budget;
    std::string root;
    ContextMap map;
    std::uint64_t requested;
    std::uint64_t cap;
  } cases[] = {
      {1, "/w", {"", {}}, 4, 22},
      {2, "/w", {"", {}}, 8, 22},
      {3, "/w", {"", {}}, 12, 22},
      {4, "/w", {"", {}}, 16, 22},
      {5, "/w", {"", {}}, 20, 22},
      // 24 bytes: a two-byte root still fits, a three-byte one does not, nor
      // do any of its shortened forms.
      {6, "/w", {"/w", {}}, 24, 24},
      {6, "/ab", {"", {}}, 24, 24},
      {6, "/", {"/", {}}, 24, 24},
      {6, "", {"", {}}, 24, 24},
      // Enough for the full root but for no symbol.
      {20, "/w", {"/w", {}}, 80, 80},
      {4611686018427387903, "/w", {"/w", {files[1], files[0]}}, kMax - 3, kMax - 3},
      {4611686018427387904, "/w", {"/w", {files[1], files[0]}}, kMax, kMax},
      {kMax, "/w", {"/w", {files[1], files[0]}}, kMax, kMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("budget " + std::to_string(c.budget) + ", root \"" + c.root + "\"");
    FittedMap fitted = fit_to_budget(c.root, files, 7, c.budget);
    EXPECT_EQ(fitted.map, c.map);
    EXPECT_EQ(fitted.stats.token_budget, c.budget);
    EXPECT_EQ(fitted.stats.requested_bytes, c.requested);
    EXPECT_EQ(fitted.stats.effective_cap_bytes, c.cap);
    EXPECT_EQ(fitted.stats.retained_files, c.map.files.size());
    EXPECT_EQ(fitted.stats.output_bytes, serialized_size(c.map));
    EXPECT_EQ(fitted.stats.indexed_files, 2u);
    EXPECT_EQ(fitted.stats.scanned_files, 7u);
  }
  EXPECT_EQ(serialized_size(cases[std::size(cases) - 1].map), full_size);
}

// A root is tried in full, then with ever fewer characters followed by "...", and at last empty.
// Sizes are those of the written JSON, escapes included. The literal for the lossy root is split
// before "bcd" because a hex escape would otherwise take in those letters as further digits.
TEST(FitToBudget, RootCandidates) {
  struct Case {
    const char* label;
    std::string resolved_root;
    std::uint64_t budget;
    std::string root;
  } cases[] = {
      {"full text fits exactly", "/Users/dev/app", 9, "/Users/dev/app"},
      {"longest shortened form that fits", "/Users/dev/app", 8, "/Users/..."},
      {"three characters and the dots", "/Users/dev/app", 7, "/Us..."},
      {"too small for any candidate but the empty one", "/Users/dev/app", 6, ""},
      {"one-character root is never shortened", "/", 5, ""},
      // The trailing control character is written as six bytes, so dropping
      // it for "..." saves three: 31 bytes in full, 28 shortened.
      {"escaped last character", "/ab\x01", 7, "/ab..."},
      {"escaped last character, full fits", "/ab\x01", 8, "/ab\x01"},
      {"escaped quote and backslash count two bytes", "/\"\\", 6, ""},
      // Characters, not bytes, are dropped: 33 bytes in full, 35 with four
      // characters and dots, 32 with three.
      {"multi-byte characters", "/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9Ex", 8, "/\xE6\x97\xA5\xE6\x9C\xAC..."},
      {"four-byte characters", "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 8, "\xF0\x9F\x98\x80..."},
      // An invalid byte becomes U+FFFD (three bytes) before measuring.
      {"lossy root, full", "/a\xFF", 7, "/a\xEF\xBF\xBD"},
      {"lossy root, shortened", "/a\xFF" "bcd", 7, "/a..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FittedMap fitted = fit_to_budget(c.resolved_root, {}, 0, c.budget);
    EXPECT_EQ(fitted.map, (ContextMap{c.root, {}}));
    EXPECT_EQ(fitted.stats.output_bytes, empty_map_size(c.root));
    // The empty map's 22 bytes are the floor: a budget of 5 tokens asks for 20, and the output is
    // still 22.
    EXPECT_LE(fitted.stats.output_bytes, std::max<std::uint64_t>(c.budget * 4, 22));
  }
}

// In the row with equal paths, the second d/x.py has two symbols and ranks first, a.py follows,
// and the first d/x.py comes last. Its f then joins the entry already in the map, after h and k,
// so three indexed files become two retained ones.
TEST(FitToBudget, OrderAndSkipping) {
  struct Case {
    const char* label;
    std::vector<FileEntry> files;
    std::uint64_t budget;
    std::string outline;
  } cases[] = {
      {"equal file scores in path order",
       {FileEntry{"b.py", {symbol("f", SymbolKind::Function, 1)}},
        FileEntry{"a.py", {symbol("f", SymbolKind::Function, 1)}}},
       1000,
       "a.py:f@1|b.py:f@1"},
      // Equal scores: one byte of path made up by one byte of signature.
      {"a proper prefix sorts first",
       {FileEntry{"ab", {symbol("f", SymbolKind::Function, 1)}},
        FileEntry{"a", {symbol("f", SymbolKind::Function, 1, "x")}}},
       1000,
       "a:f@1|ab:f@1"},
      {"path bytes compare unsigned",
       {FileEntry{"a\xC3\xA9", {symbol("f", SymbolKind::Function, 1)}},
        FileEntry{"aaa", {symbol("f", SymbolKind::Function, 1)}}},
       1000,
       "aaa:f@1|a\xC3\xA9:f@1"},
      {"higher file score first",
       {FileEntry{"a.py", {symbol("f", SymbolKind::Function, 1)}},
        FileEntry{"b.py", {symbol("C", SymbolKind::Class, 1)}}},
       1000,
       "b.py:C@1|a.py:f@1"},
      {"symbols by score, then name bytes, then line",
       {FileEntry{"a.py",
                  {symbol("b", SymbolKind::Function, 1), symbol("a", SymbolKind::Function, 9),
                   symbol("a", SymbolKind::Function, 2), symbol("Z", SymbolKind::Function, 5),
                   symbol("v", SymbolKind::Variable, 3), symbol("K", SymbolKind::Class, 20)}}},
       1000,
       "a.py:K@20,Z@5,a@2,a@9,b@1,v@3"},
      // big.py ranks first, but its one symbol is too large; the later file's
      // small symbol still fits. 108 bytes with a.py's f alone.
      {"a file whose symbols all are too large is left out",
       {FileEntry{"a.py", {symbol("f", SymbolKind::Function, 3)}},
        FileEntry{"big.py", {symbol(std::string(40, 'x'), SymbolKind::Class, 1)}}},
       27,
       "a.py:f@3"},
      {"a symbol too large does not stop the file",
       {FileEntry{"a.py",
                  {symbol("f", SymbolKind::Function, 3), symbol(std::string(40, 'x'), SymbolKind::Class, 1)}}},
       27,
       "a.py:f@3"},
      {"equal paths share the first entry",
       {FileEntry{"d/x.py", {symbol("f", SymbolKind::Function, 1)}},
        FileEntry{"a.py", {symbol("g", SymbolKind::Function, 1, "def g(self, other):")}},
        FileEntry{"d/x.py", {symbol("h", SymbolKind::Function, 2), symbol("k", SymbolKind::Function, 3)}}},
       1000,
       "d/x.py:h@2,k@3,f@1|a.py:g@1"},
      {"no files", {}, 1000, ""},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The count is taken before the files are moved into the call, which may leave the vector
    // empty. The move is also why the loop variable is not const.
    const std::uint64_t indexed = c.files.size();
    FittedMap fitted = fit_to_budget("/r", std::move(c.files), 9, c.budget);
    EXPECT_EQ(fitted.map.root, "/r");
    EXPECT_EQ(outline(fitted.map), c.outline);
    EXPECT_EQ(fitted.stats.indexed_files, indexed);
    EXPECT_EQ(fitted.stats.retained_files, fitted.map.files.size());
    EXPECT_EQ(fitted.stats.output_bytes, serialized_size(fitted.map));
    EXPECT_LE(fitted.stats.output_bytes, fitted.stats.effective_cap_bytes);
  }
}

std::uint64_t text_size(const ContextMap& map, MapFormat format) {
  return format == MapFormat::Json ? serialized_size(map) : write_outline(map).size();
}

// The fill as literally as it can be written: every root candidate and every
// symbol candidate is a whole map, copied and measured by the size of its
// text in `format`.
FittedMap reference_fit(const std::string& resolved_root, std::vector<FileEntry> files, std::uint64_t scanned,
                        std::uint64_t budget, MapFormat format = MapFormat::Json) {
  FittedMap out;
  out.stats.scanned_files = scanned;
  out.stats.indexed_files = files.size();
  out.stats.token_budget = budget;
  // The division comes first because budget * 4 would wrap for large budgets. The largest budget
  // that passes, kMax / 4, gives kMax - 3.
  out.stats.requested_bytes = budget > kMax / 4 ? kMax : budget * 4;

  // Files with equal score and equal path keep their input order, which settles whose symbols are
  // offered first when they share an entry.
  std::stable_sort(files.begin(), files.end(), [](const FileEntry& a, const FileEntry& b) {
    if (file_score(a) != file_score(b)) return file_score(a) > file_score(b);
    return a.path < b.path;
  });

  // Invalid bytes are replaced before the root is cut up, so the loop below meets only well-formed
  // sequences and each step lands on the start of a character.
  const std::string root = lossy_utf8(resolved_root);
  std::vector<std::string> characters;
  for (std::size_t i = 0; i < root.size();) {
    std::size_t length = utf8_sequence_length(static_cast<unsigned char>(root[i]));
    characters.push_back(root.substr(i, length));
    i += length;
  }
  std::vector<std::string> candidates = {root};
  // The first shortened form drops one character, and the last keeps one. With fewer than two
  // characters k starts at 0 and the loop does not run, so "/" never becomes "/...". The test k >=
  // 1 also stops the unsigned counter before it can wrap.
  for (std::size_t k = characters.size() - (characters.size() >= 2 ? 1 : characters.size()); k >= 1; --k) {
    std::string candidate;
    for (std::size_t i = 0; i < k; ++i) candidate += characters[i];
    candidates.push_back(candidate + "...");
  }
  // An empty root is already the first candidate, so it is not added twice.
  if (!root.empty()) candidates.push_back("");
  ContextMap current{"", {}};
  // The first candidate that fits wins, so their order sets the preference. It is not the order of
  // size: with escaped or multi-byte characters a shortened form can be longer than the full text.
  // If none fits, current keeps its empty root.
  for (const std::string& candidate : candidates) {
    if (text_size(ContextMap{candidate, {}}, format) <= out.stats.requested_bytes) {
      current.root = candidate;
      break;
    }
  }
  // When even the empty root exceeds the request, the cap rises to the size of that map, so the
  // result is never over its own cap.
  out.stats.effective_cap_bytes = std::max(out.stats.requested_bytes, text_size(current, format));

  for (FileEntry& file : files) {
    std::stable_sort(file.symbols.begin(), file.symbols.end(), [](const SymbolEntry& a, const SymbolEntry& b) {
      if (symbol_score(a) != symbol_score(b)) return symbol_score(a) > symbol_score(b);
      if (a.name != b.name) return a.name < b.name;
      return a.line < b.line;
    });
    for (const SymbolEntry& s : file.symbols) {
      ContextMap candidate = current;
      // Looking the entry up by path merges files that share one. An entry is created only along
      // with a symbol, so a file with no symbol that fits leaves no trace in the map.
      auto entry = std::find_if(candidate.files.begin(), candidate.files.end(),
                                [&](const FileEntry& e) { return e.path == file.path; });
      if (entry != candidate.files.end()) {
        entry->symbols.push_back(s);
      } else {
        candidate.files.push_back(FileEntry{file.path, {s}});
      }
      // A candidate that is too large is dropped and the loop goes on, so a smaller symbol further
      // down, or in a later file, can still take the remaining room.
      if (text_size(candidate, format) <= out.stats.effective_cap_bytes) current = std::move(candidate);
    }
  }
  out.map = std::move(current);
  out.stats.retained_files = out.map.files.size();
  out.stats.output_bytes = text_size(out.map, format);
  return out;
}

// The fixed seed makes each run see the same inputs, so the round number in a failure message is
// enough to find the case again.
TEST(FitToBudget, MatchesLiteralFillOnRandomInputs) {
  testing::RandomMapInput input(20240611);
  for (int round = 0; round < 3000; ++round) {
    const std::string root = input.root();
    const std::vector<FileEntry> files = input.files();
    ContextMap everything{lossy_utf8(root), files};
    const std::uint64_t full = serialized_size(everything);
    std::uint64_t budget;
    // One branch stays near the size of an empty map, one saturates the request, and the rest
    // spread from 1 token to about the size of the full map, where some symbols fit and others do
    // not.
    switch (input.below(4)) {
      case 0: budget = 1 + input.below(8); break;
      case 1: budget = kMax - input.below(2); break;
      default: budget = 1 + input.below(full / 4 + 2);
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", budget " + std::to_string(budget));

    FittedMap expected = reference_fit(root, files, 11, budget);
    FittedMap fitted = fit_to_budget(root, files, 11, budget);
    ASSERT_EQ(fitted.map, expected.map);
    ASSERT_EQ(fitted.stats, expected.stats);
    // With a saturated request nothing may be lost. Symbols are counted instead of comparing
    // files, since the fit reorders them, merges equal paths and leaves out files without symbols.
    if (budget > kMax / 4) {
      std::uint64_t symbols = 0, kept = 0;
      for (const FileEntry& file : files) symbols += file.symbols.size();
      for (const FileEntry& file : fitted.map.files) kept += file.symbols.size();
      ASSERT_EQ(kept, symbols);
      ASSERT_EQ(fitted.map.root, lossy_utf8(root));
    }
  }
}

// In outline form the fit keeps what the literal fill keeps, within the
// budget's bytes of outline, and so holds more than the JSON at one budget.
TEST(FitToBudget, MatchesLiteralOutlineFillOnRandomInputs) {
  testing::RandomMapInput input(1618);
  std::uint64_t outline_symbols = 0, json_symbols = 0;
  for (int round = 0; round < 3000; ++round) {
    const std::string root = input.root();
    const std::vector<FileEntry> files = input.files();
    const std::uint64_t full = outline_size(ContextMap{lossy_utf8(root), files});
    std::uint64_t budget;
    switch (input.below(4)) {
      // Unlike the JSON test, this one allows a budget of 0.
      case 0: budget = input.below(8); break;
      case 1: budget = kMax - input.below(2); break;
      default: budget = 1 + input.below(full / 4 + 2);
    }
    SCOPED_TRACE("round " + std::to_string(round) + ", budget " + std::to_string(budget));

    FittedMap expected = reference_fit(root, files, 11, budget, MapFormat::Outline);
    FittedMap fitted = fit_to_budget(root, files, 11, budget, MapFormat::Outline);
    ASSERT_EQ(fitted.map, expected.map);
    ASSERT_EQ(fitted.stats, expected.stats);
    ASSERT_EQ(fitted.stats.output_bytes, write_outline(fitted.map).size());
    // An outline has at least the line feed of its root line, so a budget of 0 is exceeded by one
    // byte. From 1 token on, the 4 bytes hold an empty root and the request is a true limit.
    if (budget > 0) {
      ASSERT_LE(fitted.stats.output_bytes, fitted.stats.requested_bytes);
    }

    const FittedMap json = fit_to_budget(root, files, 11, budget);
    for (const FileEntry& file : fitted.map.files) outline_symbols += file.symbols.size();
    for (const FileEntry& file : json.map.files) json_symbols += file.symbols.size();
  }
  // The margin of one half applies to the totals over all rounds, not to each round: where the
  // budget is saturated, both forms hold every symbol and gain nothing on each other.
  EXPECT_GT(outline_symbols, json_symbols + json_symbols / 2);
}

// "/Users/dev/app1" takes 15 bytes and its line feed, exactly the 16 of 4 tokens. In the row with
// tabs the full line takes 9 bytes against 8, and "/ab..." is the first shortened form that fits,
// at 7.
TEST(FitToBudget, OutlineRootCandidates) {
  struct Case {
    const char* label;
    std::string resolved_root;
    std::uint64_t budget;
    std::string root;
  } cases[] = {
      // The root's line: its text and a line feed.
      {"full text fits exactly", "/Users/dev/app1", 4, "/Users/dev/app1"},
      {"longest shortened form that fits", "/Users/dev/app", 3, "/Users/d..."},
      {"a tab is written as two bytes", "/ab\tc\t", 2, "/ab..."},
      {"nothing fits but the empty root", "/Users", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FittedMap fitted = fit_to_budget(c.resolved_root, {}, 0, c.budget, MapFormat::Outline);
    EXPECT_EQ(fitted.map, (ContextMap{c.root, {}}));
    EXPECT_EQ(fitted.stats.output_bytes, outline_root_size(c.root));
    // The floor is 1 byte here, the lone line feed of an empty root, where the JSON form needs 22.
    EXPECT_EQ(fitted.stats.effective_cap_bytes, std::max<std::uint64_t>(c.budget * 4, 1));
  }
}

}  // namespace
}  // namespace brevlo
