#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace brevlo {

// Owning handles for the tree-sitter objects: each runtime object is released
// by its handle and by nothing else.
struct ParserDeleter {
  void operator()(TSParser* parser) const { ts_parser_delete(parser); }
};
struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
struct QueryDeleter {
  void operator()(TSQuery* query) const { ts_query_delete(query); }
};
struct QueryCursorDeleter {
  void operator()(TSQueryCursor* cursor) const { ts_query_cursor_delete(cursor); }
};

using ParserPtr = std::unique_ptr<TSParser, ParserDeleter>;
using TreePtr = std::unique_ptr<TSTree, TreeDeleter>;
using QueryPtr = std::unique_ptr<TSQuery, QueryDeleter>;
using QueryCursorPtr = std::unique_ptr<TSQueryCursor, QueryCursorDeleter>;

// A tree cursor kept to be put on node after node, of any tree: made on the
// first node, deleted with the handle.
class TreeCursor {
 public:
  TreeCursor() = default;
  ~TreeCursor();
  TreeCursor(const TreeCursor&) = delete;
  TreeCursor& operator=(const TreeCursor&) = delete;

  // The cursor, standing on `node`.
  TSTreeCursor* on(TSNode node);

 private:
  std::optional<TSTreeCursor> cursor_;
};

// A parser set to `grammar`. A grammar the runtime refuses is a build defect,
// not something input can cause, so it stops the process with
// "failed to load tree-sitter language: ..." on standard error.
ParserPtr new_parser(const TSLanguage* grammar);

// `source` compiled against `grammar`. A query that does not compile is a
// build defect too: the process stops with "failed to compile query: ..."
// and where and why it failed.
QueryPtr compile_query(const TSLanguage* grammar, std::string_view source);

// The id of the capture called exactly `name` in `query`, or none.
std::optional<std::uint32_t> capture_id(const TSQuery* query, std::string_view name);

// The parse of `text` as UTF-8, read in place; none when the runtime gives no
// tree or the text is too long for its 32-bit byte offsets.
TreePtr parse_text(TSParser* parser, std::string_view text);

}  // namespace brevlo
