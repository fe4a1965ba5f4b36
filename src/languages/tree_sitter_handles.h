#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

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

// A pattern's `#any-of?` predicate: the text of each node captured as
// `capture` is one of `values` (views into the query's own storage).
struct AnyOfTest {
  std::uint32_t capture = 0;
  std::vector<std::string_view> values;
};

// The `#any-of?` tests of each pattern of `query`, by pattern index (empty
// when no pattern has one). The runtime leaves predicates to its caller, and
// extraction evaluates this one only: a query with any other predicate, or
// with a malformed one, is a build defect that stops the process with
// "unsupported query predicate: ...".
std::vector<std::vector<AnyOfTest>> any_of_tests(const TSQuery* query);

// Whether the nodes `match` captured pass `tests`, their texts read in
// `text`.
bool passes(std::span<const AnyOfTest> tests, const TSQueryMatch& match, std::string_view text);

// The parse of `text` as UTF-8, read in place; none when the runtime gives no
// tree or the text is too long for its 32-bit byte offsets.
TreePtr parse_text(TSParser* parser, std::string_view text);

}  // namespace brevlo
