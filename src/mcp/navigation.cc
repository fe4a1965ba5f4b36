/*
 * Turns a tool call about one source tree into an index and a byte limit, and turns what is found
 * there back into JSON. open_tree gives both: the index serves the path lookups and
 * declaration_json, the limit is what a BoundedList is built with. Expected failures come back as
 * a ToolResult with its error flag set, in the other arm of a variant, so the arm must be tested
 * before use. BoundedList and LineTexts keep their position between calls, so the order of items
 * and lines matters.
 */
#include "mcp/navigation.h"

#include <utility>

#include "budget/parse_budget.h"
#include "discovery/root.h"
#include "json/json_writer.h"
#include "ranking/fit.h"
#include "ranking/reference_ranking.h"

namespace brevlo {

ToolArgument root_argument() {
  return {
      .name = "root",
      .kind = ArgumentKind::Path,
      .description = "The directory of the source tree; relative paths start at the server's working directory",
      .default_value = JsonValue("."),
  };
}

ToolArgument budget_argument() {
  return {
      .name = "budget",
      .kind = ArgumentKind::Budget,
      .description = "Token budget of the answer (4 bytes of JSON per token): a count such as 2000, or text such as "
                     "\"2k\". The default keeps the whole result under 75,000 bytes",
      .default_value = JsonValue(kNavigationBudget),
  };
}

std::optional<std::string> text_argument(const ToolCall& call, std::string_view name) {
  const JsonValue* value = call.arguments.find(name);
  if (value == nullptr || value->kind() != JsonValue::Kind::String) return std::nullopt;
  return value->as_string();
}

std::variant<TreeCall, ToolResult> open_tree(ServerSession& session, const ToolCall& call) {
  const JsonValue* budget = call.arguments.find("budget");
  // A count is turned into text first, so the number 2000 and the text "2000" go through the same
  // parser and meet the same limits. Any kind other than Unsigned is read as a string here.
  Result<std::uint64_t> tokens = parse_budget(budget == nullptr ? std::to_string(kNavigationBudget)
                                              : budget->kind() == JsonValue::Kind::Unsigned
                                                  ? std::to_string(budget->as_unsigned())
                                                  : budget->as_string());
  if (!tokens) return ToolResult{tokens.error().message, true};
  const std::string root = text_argument(call, "root").value_or(".");
  Result<std::shared_ptr<const TreeIndex>> index =
      session.tree_index(root, session.options().languages.value_or(LanguageSelection::all()), call.progress,
                         call.cancellation);
  if (!index) return ToolResult{index.error().message, true};
  // Saturates instead of wrapping, since a wrapped product would turn a huge budget into a tiny
  // one. At 4 bytes a token the default of 6000 gives 24,000 bytes.
  const std::uint64_t max_bytes = *tokens > UINT64_MAX / BYTES_PER_TOKEN ? UINT64_MAX : *tokens * BYTES_PER_TOKEN;
  return TreeCall{std::move(*index), max_bytes};
}

Result<std::string> path_in_tree(const TreeIndex& index, std::string_view path) {
  return path_below_root(index.root(), path, "path");
}

std::variant<std::uint32_t, ToolResult> indexed_file(const TreeIndex& index, std::string_view path) {
  // Refused before the path is resolved, so that an empty argument gets a message of its own.
  if (path.empty()) return ToolResult{"path is empty", true};
  Result<std::string> below = path_in_tree(index, path);
  if (!below) return ToolResult{below.error().message, true};
  std::optional<std::uint32_t> file = index.file_at(*below);
  if (!file) {
    return ToolResult{"not a source file of the tree (ignored, of no language read, or a directory): " +
                          std::string(path),
                      true};
  }
  return *file;
}

ToolResult answer_result(JsonValue answer) {
  // The text must be made before the next line moves `answer` into the structured content.
  std::string text = to_json(answer);
  return ToolResult{std::move(text), false, std::move(answer)};
}

BoundedList::BoundedList(const JsonObject& answer, std::string_view member, std::uint64_t max_bytes) {
  // Measured with the list present but empty, so its name and brackets are already paid for and
  // add() has only items and commas to count.
  JsonObject empty = answer;
  empty.set(std::string(member), JsonArray{});
  // Counts written beside the list may grow by a few digits once it is
  // filled: 40 bytes hold two more numbers of up to 20 digits each.
  const std::uint64_t base = to_json(empty).size() + 40;
  // An answer that is already too big leaves a room of 0, where the unsigned difference would wrap
  // to a huge one; every add() then fails. With a limit of 24,000 and an empty answer of 160
  // bytes, base is 200 and the room 23,800.
  room_ = max_bytes > base ? max_bytes - base : 0;
}

bool BoundedList::add(JsonValue item) {
  if (full_) return false;
  // The extra byte is the comma before every item but the first: items of 10 and 12 bytes use 10 +
  // 13 = 23.
  const std::uint64_t bytes = to_json(item).size() + (items_.empty() ? 0 : 1);
  if (used_ + bytes > room_) {
    // Stays set, so a smaller item offered later cannot slip in behind one left out: the list is
    // always an unbroken prefix of what was offered.
    full_ = true;
    return false;
  }
  used_ += bytes;
  items_.push_back(std::move(item));
  return true;
}

std::string LineTexts::text_of(std::uint64_t line, std::uint64_t max_bytes) {
  // Goes on from the line the last call reached: with line_ at 3, asking for 5 steps over two line
  // feeds. There is no way back, so asking for an earlier line would give the text of the current
  // one.
  for (; line_ < line && start_ != std::string_view::npos; ++line_) {
    const std::size_t feed = text_.find('\n', start_);
    // When the text ends in a line feed, start_ becomes its size, where substr is still valid and
    // gives an empty line; npos is kept for a text with no further line feed.
    start_ = feed == std::string_view::npos ? feed : feed + 1;
  }
  if (start_ == std::string_view::npos) return {};
  const std::string_view rest = text_.substr(start_);
  return line_text(rest.substr(0, rest.find('\n')), max_bytes);
}

std::string line_text(std::string_view line, std::uint64_t max_bytes) {
  // Goes first, because a trailing carriage return would shield the blanks before it from the
  // trimming below.
  if (line.ends_with('\r')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return shortened_signature(line, max_bytes);
}

JsonObject declaration_json(const TreeIndex& index, SymbolRef declaration, bool with_path) {
  // Symbols and extents are parallel lists: one position in both describes the same declaration,
  // and it must be valid in each.
  const SymbolEntry& symbol = index.symbols(declaration.file)[declaration.symbol];
  const SymbolExtent& extent = index.extents(declaration.file)[declaration.symbol];
  JsonObject item{
      {"name", symbol.name},
      {"kind", std::string(symbol_kind_text(symbol.kind))},
      {"line", symbol.line},
      {"last_line", extent.last_line},
  };
  if (with_path) item.set("path", index.path(declaration.file));
  if (!extent.container.empty()) item.set("container", extent.container);
  if (symbol.signature) item.set("signature", *symbol.signature);
  return item;
}

JsonObject declaration_schema(bool with_path) {
  JsonObject properties{
      {"name", JsonObject{{"type", "string"}}},
      {"kind", JsonObject{{"type", "string"},
                          {"enum", JsonArray{"class", "function", "method", "interface", "type", "variable", "other"}}}},
      {"line", JsonObject{{"type", "integer"}, {"minimum", 1}}},
      {"last_line", JsonObject{{"type", "integer"}, {"minimum", 1}}},
      {"container", JsonObject{{"type", "string"}}},
      {"signature", JsonObject{{"type", "string"}}},
  };
  // Container and signature are not required, because declaration_json leaves them out when there
  // is none. Both functions need the same `with_path` for an answer to match its schema.
  JsonArray required{"name", "kind", "line", "last_line"};
  if (with_path) {
    properties.set("path", JsonObject{{"type", "string"}});
    required.push_back("path");
  }
  return JsonObject{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}

}  // namespace brevlo
