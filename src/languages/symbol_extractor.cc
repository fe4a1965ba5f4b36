#include "languages/symbol_extractor.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <iterator>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "common/utf8.h"
#include "languages/name_positions.h"
#include "languages/names_in_code.h"
#include "languages/tree_sitter_handles.h"

namespace brevlo {

// A compiled query with the ids of its captures: `name` and `item` of every
// declaration; `use` of every name in code when it was made to gather uses.
// A query lacking `name` or `item` yields no symbol.
struct CompiledQuery {
  QueryPtr query;
  std::optional<std::uint32_t> name_id;
  std::optional<std::uint32_t> name_after_macro_id;
  std::optional<std::uint32_t> item_id;
  std::optional<std::uint32_t> kind_id;
  std::optional<std::uint32_t> name_in_code_id;
  std::optional<std::uint32_t> use_id;
  std::optional<std::uint32_t> not_uses_id;
  // The `#any-of?` tests of the patterns, by pattern index.
  std::vector<std::vector<AnyOfTest>> tests;
};

// What one language needs to extract symbols, made once and reused for every
// text of that language. The query that also gathers uses is a second one,
// taken only when a run asks for uses: its captures cost a run that does not
// need them a few percent.
struct SymbolExtractor::LanguageState {
  ParserPtr parser;
  QueryCursorPtr cursor;
  // Where C++ names are found in code.
  TreeCursor name_cursor;
  std::vector<NameInCode> names_in_code;
  const LanguageRow* row = nullptr;
  const CompiledQuery* symbols = nullptr;
  const CompiledQuery* symbols_and_uses = nullptr;
};

namespace {

std::string_view node_text(std::string_view text, TSNode node) {
  std::uint32_t start = ts_node_start_byte(node);
  return text.substr(start, ts_node_end_byte(node) - start);
}

// A line without the carriage return before its line feed and without
// Unicode white space at either end.
std::string_view trimmed_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return trim_white_space(line);
}

// The first line of a declaration.
std::optional<std::string> signature_of(std::string_view item_text) {
  if (item_text.empty()) return std::nullopt;
  return std::string(trimmed_line(item_text.substr(0, item_text.find('\n'))));
}

// The lines of a declaration up to the end of the one holding its name,
// `name_offset` bytes into `item_text`, each trimmed and joined by one space;
// blank ones are left out.
std::optional<std::string> signature_through(std::string_view item_text, std::size_t name_offset) {
  if (item_text.empty()) return std::nullopt;
  std::size_t end = item_text.find('\n', name_offset);
  std::string_view lines = item_text.substr(0, end);
  std::string signature;
  while (true) {
    std::size_t feed = lines.find('\n');
    std::string_view line = trimmed_line(lines.substr(0, feed));
    if (!line.empty()) {
      if (!signature.empty()) signature += ' ';
      signature += line;
    }
    if (feed == std::string_view::npos) return signature;
    lines.remove_prefix(feed + 1);
  }
}

bool is_one_of(std::string_view type, std::span<const std::string_view> types) {
  for (std::string_view t : types) {
    if (type == t) return true;
  }
  return false;
}

// Where a declaration's own text begins: its first token that is not inside
// one of the leading annotations (an annotation list may sit inside a
// modifiers node, as in Java). The node's own start when it has nothing else.
TSNode first_token_after_annotations(TSNode node, std::span<const std::string_view> annotations) {
  while (true) {
    std::uint32_t count = ts_node_child_count(node);
    bool descended = false;
    for (std::uint32_t i = 0; i < count; ++i) {
      TSNode child = ts_node_child(node, i);
      if (is_one_of(ts_node_type(child), annotations)) continue;
      node = child;
      descended = true;
      break;
    }
    if (!descended) return node;
  }
}

// The name a `name.after_macro` capture stands for: the identifier itself,
// or, when an ERROR node follows it, that node's last named child, the name
// that a macro before it pushed out of place.
TSNode name_after_macro(TSNode identifier) {
  TSNode next = ts_node_next_sibling(identifier);
  if (ts_node_is_null(next) || std::string_view(ts_node_type(next)) != "ERROR") return identifier;
  std::uint32_t count = ts_node_named_child_count(next);
  if (count == 0) return identifier;
  TSNode last = ts_node_named_child(next, count - 1);
  return ts_node_type(last) == std::string_view(ts_node_type(identifier)) ? last : identifier;
}

// The language's declaration query, followed, with `with_uses`, by one
// pattern capturing every node of its name node types as `use` and by the
// row's patterns of nodes whose names are not uses. One cursor pass over the
// tree then yields all: a second walk of every node costs several times more
// than these captures (12% of a run on rxjs against 2%).
CompiledQuery compile_language_query(Language language, bool with_uses) {
  std::string source(query_for_language(language));
  if (with_uses) {
    source += "\n[";
    for (std::string_view type : language_row(language).name_node_types) {
      source += " (";
      source += type;
      source += ")";
    }
    source += "] @use\n";
    source += language_row(language).not_uses_query;
  }
  CompiledQuery compiled;
  compiled.query = compile_query(grammar_for_language(language), source);
  compiled.name_id = capture_id(compiled.query.get(), "name");
  compiled.name_after_macro_id = capture_id(compiled.query.get(), "name.after_macro");
  compiled.item_id = capture_id(compiled.query.get(), "item");
  compiled.kind_id = capture_id(compiled.query.get(), "kind");
  compiled.name_in_code_id = capture_id(compiled.query.get(), "name.in_code");
  if (with_uses) {
    compiled.use_id = capture_id(compiled.query.get(), "use");
    compiled.not_uses_id = capture_id(compiled.query.get(), "not_uses");
  }
  compiled.tests = any_of_tests(compiled.query.get());
  return compiled;
}

// The process's one compiled query per language and gathering, compiled the
// first time any extractor needs it. A cursor only reads its query, so the
// workers of a run, and the runs of a server, share it: compiling costs more
// than parsing most files (Ruby's query is a seventh of a run over its
// corpus), and each worker compiled its own before.
const CompiledQuery& shared_language_query(Language language, bool with_uses) {
  struct Slot {
    std::once_flag compiled_once;
    std::optional<CompiledQuery> compiled;
  };
  static std::array<std::array<Slot, 2>, kLanguageCount> slots;
  Slot& slot = slots[static_cast<std::size_t>(language)][with_uses ? 1 : 0];
  std::call_once(slot.compiled_once, [&] { slot.compiled = compile_language_query(language, with_uses); });
  return *slot.compiled;
}

// Drops from `names` the uses whose start, at the same index of
// `use_starts`, lies within one of `ranges` (sorted here). The ranges come
// as their matches end, in no order the uses' can be compared with, so the
// uses are filtered once the tree is read; most texts have no range.
void drop_names_within(std::vector<ByteRange>& ranges, const std::vector<std::uint32_t>& use_starts,
                       std::vector<NameId>& names) {
  if (ranges.empty()) return;
  std::sort(ranges.begin(), ranges.end(), [](const ByteRange& a, const ByteRange& b) { return a.start < b.start; });
  // Merged where they overlap, so that the last range starting at or before
  // a use is the only one that can hold it.
  std::size_t kept_ranges = 0;
  for (const ByteRange& range : ranges) {
    if (kept_ranges > 0 && range.start < ranges[kept_ranges - 1].end) {
      ranges[kept_ranges - 1].end = std::max(ranges[kept_ranges - 1].end, range.end);
    } else {
      ranges[kept_ranges++] = range;
    }
  }
  ranges.resize(kept_ranges);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const auto after =
        std::upper_bound(ranges.begin(), ranges.end(), use_starts[i],
                         [](std::uint32_t start, const ByteRange& range) { return start < range.start; });
    const bool within = after != ranges.begin() && use_starts[i] < std::prev(after)->end;
    if (!within) names[kept++] = names[i];
  }
  names.resize(kept);
}

}  // namespace

SymbolExtractor::SymbolExtractor() = default;
SymbolExtractor::~SymbolExtractor() = default;

std::vector<SymbolEntry> SymbolExtractor::extract(std::string_view text, Language language) {
  return extract(text, language, Gathering{}).symbols;
}

ExtractedText SymbolExtractor::extract(std::string_view text, Language language, const Gathering& gathering) {
  std::unique_ptr<LanguageState>& slot = states_[static_cast<std::size_t>(language)];
  if (!slot) {
    slot = std::make_unique<LanguageState>();
    slot->parser = new_parser(grammar_for_language(language));
    if (cancellation_ != nullptr) ts_parser_set_cancellation_flag(slot->parser.get(), cancellation_->word());
    slot->cursor.reset(ts_query_cursor_new());
    slot->row = &language_row(language);
  }
  LanguageState& state = *slot;
  const CompiledQuery*& compiled = gathering.uses ? state.symbols_and_uses : state.symbols;
  if (compiled == nullptr) compiled = &shared_language_query(language, gathering.uses);

  ExtractedText extracted;
  if (gathering.uses) note_machine_made(text, extracted.uses);
  // A text too large for the tools to parse when asked keeps its lines now,
  // from the captures this parse makes anyway.
  const bool keep_lines = gathering.uses && use_parse_cost(text.size(), extracted.uses.minified) > lines_above_;
  line_uses_.clear();
  TreePtr tree = parse_text(state.parser.get(), text);
  if (!tree) return extracted;

  // While the tree lives, only positions into the text are noted, in storage
  // the extractor keeps from file to file; the symbols' strings are made once
  // the tree is freed. A result allocated among a tree's many small blocks
  // outlives them and leaves every later parse a fragmented heap (on the
  // rust corpus, one thread ran 1.13 times the bound's time that way, 0.99
  // with the strings made afterwards).
  std::vector<FoundSymbol>& found = found_;
  std::vector<NameId>& names = found_names_;
  std::vector<std::uint32_t>& use_starts = use_starts_;
  std::vector<ByteRange>& not_uses = not_uses_;
  std::vector<NameInCode>& names_in_code = state.names_in_code;
  found.clear();
  names.clear();
  use_starts.clear();
  not_uses.clear();
  const LanguageRow& row = *state.row;
  const auto note_found = [&](TSNode item, TSNode name, std::optional<TSNode> kind) {
    const TSNode start =
        row.leading_annotations.empty() ? item : first_token_after_annotations(item, row.leading_annotations);
    const std::uint32_t start_byte = ts_node_start_byte(start);
    const std::uint32_t name_byte = ts_node_start_byte(name);
    const std::uint64_t line = std::uint64_t{ts_node_start_point(start).row} + 1;
    // A declaration whose node takes in the line feed after it ends on the
    // line before the one its end points at.
    const TSPoint end = ts_node_end_point(item);
    std::uint64_t last_line = std::uint64_t{end.row} + (end.column == 0 ? 0 : 1);
    if (last_line < line) last_line = line;
    const std::optional<TextSpan> container = stated_container(language, item, name, kind);
    found.push_back(FoundSymbol{
        .name_start = name_byte,
        .name_end = ts_node_end_byte(name),
        .declaration_start = start_byte,
        .declaration_end = ts_node_end_byte(item),
        .line = line,
        .last_line = last_line,
        .container_start = container ? container->start : 0,
        .container_end = container ? container->end : 0,
        .kind = symbol_kind_for_node_type(language, ts_node_type(kind ? *kind : item)),
        .signature_through_name = row.signature_through_name && name_byte >= start_byte,
    });
  };

  ts_query_cursor_exec(state.cursor.get(), compiled->query.get(), ts_tree_root_node(tree.get()));
  TSQueryMatch match;
  while (ts_query_cursor_next_match(state.cursor.get(), &match)) {
    if (cancelled(cancellation_)) break;
    if (match.pattern_index < compiled->tests.size() &&
        !passes(compiled->tests[match.pattern_index], match, text)) {
      continue;
    }
    std::optional<TSNode> name;
    std::optional<TSNode> item;
    std::optional<TSNode> kind;
    std::optional<TSNode> name_in_code;
    for (std::uint16_t i = 0; i < match.capture_count; ++i) {
      const TSQueryCapture& capture = match.captures[i];
      if (capture.index == compiled->use_id) {
        names.push_back(name_id(node_text(text, capture.node)));
        use_starts.push_back(ts_node_start_byte(capture.node));
        if (keep_lines && !is_php_variable(language, capture.node)) {
          line_uses_.push_back({names.back(), ts_node_start_point(capture.node).row + 1});
        }
      } else if (capture.index == compiled->not_uses_id) {
        not_uses.push_back({ts_node_start_byte(capture.node), ts_node_end_byte(capture.node)});
      } else if (capture.index == compiled->name_id) {
        name = capture.node;
      } else if (capture.index == compiled->name_after_macro_id) {
        name = name_after_macro(capture.node);
      } else if (capture.index == compiled->item_id) {
        item = capture.node;
      } else if (capture.index == compiled->kind_id) {
        kind = capture.node;
      } else if (capture.index == compiled->name_in_code_id) {
        name_in_code = capture.node;
      }
    }
    if (!item) continue;
    if (name) note_found(*item, *name, kind);
    if (!name_in_code) continue;
    names_in_code.clear();
    find_names_in_code(*item, *name_in_code, state.name_cursor.on(*name_in_code), names_in_code);
    for (const NameInCode& found_name : names_in_code) {
      note_found(*item, found_name.after_macro ? name_after_macro(found_name.name) : found_name.name, found_name.kind);
    }
  }
  blocks_.clear();
  find_container_blocks(language, ts_tree_root_node(tree.get()), blocks_);
  tree.reset();

  const auto name_of = [text](const FoundSymbol& symbol) {
    return text.substr(symbol.name_start, symbol.name_end - symbol.name_start);
  };
  std::stable_sort(found.begin(), found.end(), [&name_of](const FoundSymbol& a, const FoundSymbol& b) {
    if (a.line != b.line) return a.line < b.line;
    return name_of(a) < name_of(b);
  });
  // A run keeps every file's entries until the fitting: no spare capacity.
  std::vector<SymbolEntry>& symbols = extracted.symbols;
  symbols.reserve(found.size());
  for (const FoundSymbol& symbol : found) {
    const std::string_view declaration =
        text.substr(symbol.declaration_start, symbol.declaration_end - symbol.declaration_start);
    symbols.push_back(SymbolEntry{
        .name = std::string(name_of(symbol)),
        .kind = symbol.kind,
        .line = symbol.line,
        .signature = symbol.signature_through_name
                         ? signature_through(declaration, symbol.name_start - symbol.declaration_start)
                         : signature_of(declaration),
    });
  }
  note_containers(text, extracted.extents);
  drop_names_within(not_uses, use_starts, names);
  // Sorted and each once in the kept storage; the result gets its exact size.
  keep_distinct(names, distinct_table_);
  extracted.uses.names.assign(names.begin(), names.end());
  if (keep_lines) note_lines(text, extracted.uses);
  constexpr std::size_t kKeptBytes = std::size_t{1} << 20;
  if (line_uses_.capacity() * sizeof(LineUse) > kKeptBytes) std::vector<LineUse>().swap(line_uses_);
  if (line_order_.capacity() * sizeof(std::uint32_t) > kKeptBytes) std::vector<std::uint32_t>().swap(line_order_);
  if (name_starts_.capacity() * sizeof(std::uint32_t) > kKeptBytes) std::vector<std::uint32_t>().swap(name_starts_);
  if (line_table_.capacity() * sizeof(std::uint32_t) > kKeptBytes) std::vector<std::uint32_t>().swap(line_table_);
  if (found.capacity() * sizeof(FoundSymbol) > kKeptBytes) std::vector<FoundSymbol>().swap(found);
  if (names.capacity() * sizeof(NameId) > kKeptBytes) std::vector<NameId>().swap(names);
  if (use_starts.capacity() * sizeof(std::uint32_t) > kKeptBytes) std::vector<std::uint32_t>().swap(use_starts);
  if (distinct_table_.capacity() * sizeof(NameId) > kKeptBytes) std::vector<NameId>().swap(distinct_table_);
  return extracted;
}

void SymbolExtractor::note_lines(std::string_view text, FileUses& uses) {
  const std::vector<NameId>& names = uses.names;
  // Each use's place among the names through a hash table, at most half
  // full, of places plus 1 (0 a free slot): a bundle has hundreds of
  // thousands of uses of a few thousand names, and a sort of them all cost
  // a tenth of its parse.
  const int bits = static_cast<int>(std::bit_width(names.size() * 2 + 1));
  const std::size_t mask = (std::size_t{1} << bits) - 1;
  const auto slot = [bits](NameId name) {
    return static_cast<std::size_t>((name * 0x9E3779B97F4A7C15ull) >> (64 - bits));
  };
  line_table_.assign(mask + 1, 0);
  for (std::uint32_t place = 0; place < names.size(); ++place) {
    std::size_t at = slot(names[place]);
    while (line_table_[at] != 0) at = (at + 1) & mask;
    line_table_[at] = place + 1;
  }
  // A use within a node whose names are not uses (a Rust attribute, a
  // Python __future__ import) may name what no use outside one does: it has
  // no place, and no call asks for it.
  constexpr NameId kNoPlace = ~NameId{0};
  for (LineUse& use : line_uses_) {
    std::size_t at = slot(use.name);
    while (line_table_[at] != 0 && names[line_table_[at] - 1] != use.name) at = (at + 1) & mask;
    use.name = line_table_[at] != 0 ? line_table_[at] - 1 : kNoPlace;
  }
  // The lines by place, in the order found; then each name's sorted, each once.
  name_starts_.assign(names.size() + 1, 0);
  for (const LineUse& use : line_uses_) {
    if (use.name != kNoPlace) ++name_starts_[use.name + 1];
  }
  for (std::size_t place = 0; place < names.size(); ++place) name_starts_[place + 1] += name_starts_[place];
  line_order_.resize(name_starts_.back());
  for (const LineUse& use : line_uses_) {
    if (use.name != kNoPlace) line_order_[name_starts_[use.name]++] = use.line;
  }
  // Each start has moved on to the next one's: back one place.
  for (std::size_t place = names.size(); place > 0; --place) name_starts_[place] = name_starts_[place - 1];
  name_starts_[0] = 0;
  std::uint32_t kept = 0;
  for (std::size_t place = 0; place < names.size(); ++place) {
    const auto begin = line_order_.begin() + name_starts_[place];
    const auto end = line_order_.begin() + name_starts_[place + 1];
    // The captures come in the text's order but for a few.
    if (!std::is_sorted(begin, end)) std::sort(begin, end);
    name_starts_[place] = kept;
    std::uint32_t previous = 0;  // lines start at 1
    for (auto line = begin; line != end; ++line) {
      if (*line != previous) line_order_[kept++] = *line;
      previous = *line;
    }
  }
  name_starts_[names.size()] = kept;
  line_order_.resize(kept);
  uses.lines = NameLines::from_lines(name_starts_, line_order_, line_starts_of(text));
}

void SymbolExtractor::note_containers(std::string_view text, std::vector<SymbolExtent>& extents) {
  const std::vector<FoundSymbol>& found = found_;
  extents.resize(found.size());
  // The declaration each one sits in: the innermost whose text holds its
  // own and is longer, found with a stack over the declarations in the order
  // they begin, the outer of two that begin together first.
  std::vector<std::size_t>& order = enclosing_;
  order.resize(found.size());
  for (std::size_t i = 0; i < found.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&found](std::size_t a, std::size_t b) {
    if (found[a].declaration_start != found[b].declaration_start) {
      return found[a].declaration_start < found[b].declaration_start;
    }
    return found[a].declaration_end > found[b].declaration_end;
  });
  std::vector<std::size_t> open;
  std::vector<std::optional<std::size_t>> holder(found.size());
  for (std::size_t i : order) {
    const FoundSymbol& symbol = found[i];
    while (!open.empty() && found[open.back()].declaration_end <= symbol.declaration_start) open.pop_back();
    for (auto at = open.rbegin(); at != open.rend(); ++at) {
      const FoundSymbol& outer = found[*at];
      if (outer.declaration_end >= symbol.declaration_end &&
          (outer.declaration_start != symbol.declaration_start || outer.declaration_end != symbol.declaration_end)) {
        holder[i] = *at;
        break;
      }
    }
    open.push_back(i);
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    const FoundSymbol& symbol = found[i];
    SymbolExtent& extent = extents[i];
    extent.last_line = symbol.last_line;
    if (symbol.container_end > symbol.container_start) {
      extent.container = container_name(text.substr(symbol.container_start, symbol.container_end - symbol.container_start));
      continue;
    }
    // A block (a Rust impl) that holds the declaration, unless a declaration
    // inside that block holds it more closely.
    std::optional<std::uint32_t> holder_start;
    if (holder[i]) holder_start = found[*holder[i]].declaration_start;
    // The blocks never overlap and come in the order of the text.
    const ContainerBlock* block = nullptr;
    auto after = std::upper_bound(blocks_.begin(), blocks_.end(), symbol.declaration_start,
                                  [](std::uint32_t start, const ContainerBlock& b) { return start < b.block.start; });
    if (after != blocks_.begin() && symbol.declaration_end <= std::prev(after)->block.end) block = &*std::prev(after);
    if (block != nullptr && (!holder_start || *holder_start < block->block.start)) {
      extent.container = container_name(text.substr(block->type.start, block->type.end - block->type.start));
    } else if (holder[i]) {
      const FoundSymbol& outer = found[*holder[i]];
      extent.container = std::string(text.substr(outer.name_start, outer.name_end - outer.name_start));
    }
  }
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
