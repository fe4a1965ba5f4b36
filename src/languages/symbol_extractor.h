#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "context_map/context_map.h"
#include "common/cancellation.h"
#include "languages/declaration_container.h"
#include "languages/extraction.h"
#include "languages/language.h"
#include "languages/name_uses.h"
#include "languages/symbol_extent.h"

namespace brevlo {

// What extraction gives for one text.
struct ExtractedText {
  std::vector<SymbolEntry> symbols;
  std::vector<SymbolExtent> extents;  // extents[i] of symbols[i]
  FileUses uses;                      // empty unless asked for
};

// The bytes from `start` up to `end` of a text.
struct ByteRange {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// Extracts symbols from source texts. Holds, per language, one parser and one
// cursor, created the first time a file of that language comes along and
// reused for every later file; the compiled queries they run are made once
// per process and shared by every extractor (compiling the TypeScript query
// alone costs milliseconds, more than parsing most files). One extractor
// lives for one indexing run, on one thread at a time.
class SymbolExtractor {
 public:
  SymbolExtractor();
  ~SymbolExtractor();
  SymbolExtractor(const SymbolExtractor&) = delete;
  SymbolExtractor& operator=(const SymbolExtractor&) = delete;

  // The symbols of `text` (valid UTF-8, parsed in place), sorted by line, then
  // name bytes. Never fails; text with syntax errors yields what still matches.
  std::vector<SymbolEntry> extract(std::string_view text, Language language);

  // The symbols as `extract` gives them with their extents and, with
  // `gathering.uses`, the uses
  // of `text`: the names of its syntax tree (the nodes of its language row's
  // name node types) in code, never in comments or strings, and the signs of
  // machine-made text.
  ExtractedText extract(std::string_view text, Language language, const Gathering& gathering);

  // From now on, once `cancellation` is raised, the parse under way gives
  // up and extraction stops at the next match: what `extract` returns then
  // is partial, for the caller (who sees the flag raised) to throw away.
  void stop_when(const CancellationFlag* cancellation);

  // Keeps the lines of each name's uses (FileUses::lines) for texts whose
  // use_parse_cost is above `cost`, kUseParseBound unless told: tests ask
  // for every text's.
  void keep_lines_above(std::uint64_t cost) { lines_above_ = cost; }

 private:
  // A declaration matched in a tree, by its places in the text.
  struct FoundSymbol {
    std::uint32_t name_start = 0;
    std::uint32_t name_end = 0;
    std::uint32_t declaration_start = 0;  // after leading annotations
    std::uint32_t declaration_end = 0;
    std::uint64_t line = 0;
    std::uint64_t last_line = 0;
    // Where the declaration names what holds it (see declaration_container.h);
    // empty when it does not.
    std::uint32_t container_start = 0;
    std::uint32_t container_end = 0;
    SymbolKind kind = SymbolKind::Other;
    bool signature_through_name = false;  // else the declaration's first line
  };

  // The extents of the symbols found in `text`, in found_'s order: each
  // one's last line and container.
  void note_containers(std::string_view text, std::vector<SymbolExtent>& extents);

  // Fills `uses.lines` from line_uses_, for `uses.names` as they are now,
  // with the line starts of `text`.
  void note_lines(std::string_view text, FileUses& uses);

  const CancellationFlag* cancellation_ = nullptr;
  std::uint64_t lines_above_ = kUseParseBound;
  struct LanguageState;
  std::array<std::unique_ptr<LanguageState>, kLanguageCount> states_;
  // What the last text's tree gave, kept for the next text's (up to 1 MiB
  // each, as a worker keeps its read storage).
  std::vector<FoundSymbol> found_;
  std::vector<NameId> found_names_;
  std::vector<ContainerBlock> blocks_;
  std::vector<std::size_t> enclosing_;
  std::vector<std::uint32_t> use_starts_;  // where each of found_names_ starts
  std::vector<ByteRange> not_uses_;        // nodes whose names are not uses
  std::vector<NameId> distinct_table_;     // keep_distinct's table for the uses
  // For a text whose lines are kept: each use in code with its line, the
  // uses within not_uses_ too, as lines_using_name finds them.
  struct LineUse {
    NameId name;
    std::uint32_t line;
  };
  std::vector<LineUse> line_uses_;
  std::vector<std::uint32_t> line_table_;   // a name's place in the names, plus 1, by hash
  std::vector<std::uint32_t> name_starts_;  // where each name's lines start in line_order_
  std::vector<std::uint32_t> line_order_;   // the lines, by name
};

// One-off extraction with a fresh parser.
std::vector<SymbolEntry> extract_symbols(std::string_view text, Language language);

}  // namespace brevlo
