/*
 * Finds the lines where a name occurs as code by parsing the text and walking its syntax tree with
 * one cursor. A plain text search comes first and spares the parse when the name is absent. The
 * language's row decides which node types count as names.
 */
#include "languages/name_positions.h"

#include <algorithm>

#include "languages/tree_sitter_handles.h"

namespace brevlo {
namespace {

bool is_name_type(const LanguageRow& row, const char* type) {
  const std::string_view seen(type);
  return std::any_of(row.name_node_types.begin(), row.name_node_types.end(),
                     [seen](std::string_view name_type) { return name_type == seen; });
}

}  // namespace

// PHP's `$put` is a variable, whose name node says `put`.
bool is_php_variable(Language language, TSNode name) {
  if (language != Language::Php) return false;
  const TSNode parent = ts_node_parent(name);
  return !ts_node_is_null(parent) && std::string_view(ts_node_type(parent)) == "variable_name";
}

std::vector<std::uint64_t> lines_using_name(std::string_view text, Language language, std::string_view name) {
  std::vector<std::uint64_t> lines;
  // Most files of a tree never spell the name: no parse for them.
  if (name.empty() || text.find(name) == std::string_view::npos) return lines;
  ParserPtr parser = new_parser(grammar_for_language(language));
  TreePtr tree = parse_text(parser.get(), text);
  // Without a tree the answer is empty, the same as for a text with no uses.
  if (!tree) return lines;
  const LanguageRow& row = language_row(language);

  TreeCursor walker;
  TSTreeCursor* cursor = walker.on(ts_tree_root_node(tree.get()));
  // Depth first, skipping every subtree whose text cannot hold the name.
  while (true) {
    const TSNode node = ts_tree_cursor_current_node(cursor);
    const std::uint32_t start = ts_node_start_byte(node);
    const std::uint32_t end = ts_node_end_byte(node);
    // A node shorter than the name cannot contain it, nor can its children, whose bytes lie within
    // its own.
    bool descend = end - start >= name.size();
    if (descend && end - start == name.size() && ts_node_is_named(node) && is_name_type(row, ts_node_type(node)) &&
        text.substr(start, end - start) == name && !is_php_variable(language, node)) {
      // Tree-sitter counts rows from 0, the result from 1.
      lines.push_back(std::uint64_t{ts_node_start_point(node).row} + 1);
      descend = false;
    }
    if (descend && ts_tree_cursor_goto_first_child(cursor)) continue;
    // With no child to enter, climbs until some ancestor has a next sibling; failing to climb
    // means the root is done, the only way out of the loop.
    while (!ts_tree_cursor_goto_next_sibling(cursor)) {
      if (!ts_tree_cursor_goto_parent(cursor)) {
        // The walk meets nodes in text order, so repeats of a line are adjacent and need no
        // sorting first.
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        return lines;
      }
    }
  }
}

}  // namespace brevlo
