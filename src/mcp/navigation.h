#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "indexer/tree_index.h"
#include "json/json_value.h"
#include "mcp/server_session.h"
#include "mcp/tools.h"

namespace brevlo {

// What the tools that answer questions about one tree share: their common
// arguments, the index of the tree as it stands, and fitting an answer to
// the budget.

// The default budget of every such tool: as get_map's tool, a whole result
// (the text and the structured content, each at most 4 bytes a token,
// escaping at most doubling the text) stays under 75,000 bytes.
inline constexpr std::uint64_t kNavigationBudget = 6000;

// The `root` and `budget` arguments every one of them takes, after its own.
ToolArgument root_argument();
ToolArgument budget_argument();

// The index of the call's root (the server's working directory by default),
// of the languages the server reads for an agent, made or kept by the
// session; or the tool error to answer with.
struct TreeCall {
  std::shared_ptr<const TreeIndex> index;
  std::uint64_t max_bytes = 0;  // of the answer's JSON text
};
std::variant<TreeCall, ToolResult> open_tree(ServerSession& session, const ToolCall& call);

// The call's argument `name` as text, or none.
std::optional<std::string> text_argument(const ToolCall& call, std::string_view name);

// The indexed file a `path` argument (absolute, or relative to the root)
// names, or the tool error: a path outside the root, one that does not
// exist, one that is not a file the tree's index holds.
std::variant<std::uint32_t, ToolResult> indexed_file(const TreeIndex& index, std::string_view path);

// `path` (absolute or relative to the root) as a "/"-separated path below the
// root, "" for the root, or the error (outside the root, not there).
Result<std::string> path_in_tree(const TreeIndex& index, std::string_view path);

// A successful result whose structured content is `answer` and whose text is
// its JSON.
ToolResult answer_result(JsonValue answer);

// Fills a list member of an answer item by item while the answer's JSON text
// stays within `max_bytes`: `answer` holds every other member already (their
// sizes may still change by a few digits, for which room is kept).
class BoundedList {
 public:
  BoundedList(const JsonObject& answer, std::string_view member, std::uint64_t max_bytes);

  // Adds `item` when it fits; false, adding nothing, once one did not.
  bool add(JsonValue item);
  bool full() const { return full_; }
  std::size_t size() const { return items_.size(); }
  JsonArray take() { return std::move(items_); }

 private:
  std::uint64_t room_ = 0;
  std::uint64_t used_ = 0;
  bool full_ = false;
  JsonArray items_;
};

// Lines of one text asked for in increasing order, each found from the one
// asked before: listing a file's uses reads the file once, not once a use.
// A line as the answers show it (`line` without its line feed): without its
// carriage return and the white space around it, cut to at most `max_bytes`
// at a character boundary. What it gives depends on no more of a line than
// up to its first byte past `max_bytes` after its leading white space that is
// not white space nor a carriage return.
std::string line_text(std::string_view line, std::uint64_t max_bytes);

class LineTexts {
 public:
  explicit LineTexts(std::string_view text) : text_(text) {}

  // The text of `line` (1-based, none before the last one asked), without
  // its line ending and the white space around it, cut to at most
  // `max_bytes` at a character boundary; "" past the last line.
  std::string text_of(std::uint64_t line, std::uint64_t max_bytes);

 private:
  std::string_view text_;
  std::size_t start_ = 0;  // of line_; npos past the last line
  std::uint64_t line_ = 1;
};

// One declaration as the answers show it: path, name, kind, first and last
// line, container and signature when it has them.
JsonObject declaration_json(const TreeIndex& index, SymbolRef declaration, bool with_path);
// Its schema.
JsonObject declaration_schema(bool with_path);

}  // namespace brevlo
