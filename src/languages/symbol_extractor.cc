#include "languages/symbol_extractor.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "common/utf8.h"
#include "languages/tree_sitter_handles.h"

namespace brevlo {

// What one language needs to extract symbols, made once and reused for every
// text of that language.
struct SymbolExtractor::LanguageState {
  ParserPtr parser;
  QueryPtr query;
  QueryCursorPtr cursor;
  // Ids of the `name` and `item` captures; none if the query lacked one, in
  // which case no match can yield a symbol.
  std::optional<std::uint32_t> name_id;
  std::optional<std::uint32_t> item_id;
};

namespace {

std::string_view node_text(std::string_view text, TSNode node) {
  std::uint32_t start = ts_node_start_byte(node);
  return text.substr(start, ts_node_end_byte(node) - start);
}

// The first line of a declaration, without a carriage return before the line
// feed and without Unicode white space at either end.
std::optional<std::string> signature_of(std::string_view item_text) {
  if (item_text.empty()) return std::nullopt;
  std::string_view line = item_text.substr(0, item_text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return std::string(trim_white_space(line));
}

}  // namespace

SymbolExtractor::SymbolExtractor() = default;
SymbolExtractor::~SymbolExtractor() = default;

std::vector<SymbolEntry> SymbolExtractor::extract(std::string_view text, Language language) {
  std::unique_ptr<LanguageState>& slot = states_[static_cast<std::size_t>(language)];
  if (!slot) {
    // Compiling a query costs milliseconds (about 3 ms for TypeScript),
    // more than parsing most files, so it happens once per language.
    const TSLanguage* grammar = grammar_for_language(language);
    slot = std::make_unique<LanguageState>();
    slot->parser = new_parser(grammar);
    if (cancellation_ != nullptr) ts_parser_set_cancellation_flag(slot->parser.get(), cancellation_->word());
    slot->query = compile_query(grammar, query_for_language(language));
    slot->cursor.reset(ts_query_cursor_new());
    slot->name_id = capture_id(slot->query.get(), "name");
    slot->item_id = capture_id(slot->query.get(), "item");
  }
  LanguageState& state = *slot;

  std::vector<SymbolEntry> symbols;
  TreePtr tree = parse_text(state.parser.get(), text);
  if (!tree) return symbols;

  ts_query_cursor_exec(state.cursor.get(), state.query.get(), ts_tree_root_node(tree.get()));
  TSQueryMatch match;
  while (ts_query_cursor_next_match(state.cursor.get(), &match)) {
    if (cancelled(cancellation_)) break;
    std::optional<std::string_view> name;
    std::optional<TSNode> item;
    for (std::uint16_t i = 0; i < match.capture_count; ++i) {
      const TSQueryCapture& capture = match.captures[i];
      if (capture.index == state.name_id) {
        name = node_text(text, capture.node);
      } else if (capture.index == state.item_id) {
        item = capture.node;
      }
    }
    if (!name || !item) continue;
    symbols.push_back(SymbolEntry{
        .name = std::string(*name),
        .kind = symbol_kind_for_node_type(language, ts_node_type(*item)),
        .line = std::uint64_t{ts_node_start_point(*item).row} + 1,
        .signature = signature_of(node_text(text, *item)),
    });
  }

  std::stable_sort(symbols.begin(), symbols.end(), [](const SymbolEntry& a, const SymbolEntry& b) {
    if (a.line != b.line) return a.line < b.line;
    return a.name < b.name;
  });
  // A run keeps every file's entries until the fitting: no spare capacity.
  symbols.shrink_to_fit();
  return symbols;
}

void SymbolExtractor::stop_when(const CancellationFlag* cancellation) {
  cancellation_ = cancellation;
  const std::size_t* word = cancellation != nullptr ? cancellation->word() : nullptr;
  for (const std::unique_ptr<LanguageState>& state : states_) {
    if (state) ts_parser_set_cancellation_flag(state->parser.get(), word);
  }
}

std::vector<SymbolEntry> extract_symbols(std::string_view text, Language language) {
  SymbolExtractor extractor;
  return extractor.extract(text, language);
}

}  // namespace brevlo
