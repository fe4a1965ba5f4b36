/*
 * Answers three kinds of question about the declarations in an indexed source tree: which ones
 * match a name, what one of them says, and what a file declares. Each call function opens the tree
 * with open_tree, hands back a refusal if it gets one, and builds a JSON answer from the
 * TreeIndex, with its lists bounded by the byte budget. The schema functions describe those
 * answers, so a key changed in one must be changed in the other. Argument values are expected to
 * have passed the checks of their ArgumentKind already. Lines count from 1, and a declaration's
 * last line is inclusive.
 */
#include "mcp/symbol_tools.h"

#include <algorithm>
#include <utility>

#include "common/file_reading.h"
#include "common/utf8.h"
#include "indexer/symbol_search.h"
#include "json/json_writer.h"
#include "mcp/navigation.h"

namespace brevlo {
namespace {

// A name's position here is its SymbolKind value, through the cast in kind_named, so the order
// must match the enumerators: "function", at 1, becomes the kind with value 1. The array also
// supplies the choices of the `kind` argument, so a name added here is offered to callers too.
constexpr std::string_view kKinds[] = {"class", "function", "method", "interface", "type", "variable", "other"};

// Compares exactly, case included. An unknown name gives nullopt rather than a value outside the
// table.
std::optional<SymbolKind> kind_named(std::string_view text) {
  for (std::size_t i = 0; i < std::size(kKinds); ++i) {
    if (kKinds[i] == text) return static_cast<SymbolKind>(i);
  }
  return std::nullopt;
}

JsonObject object_schema(JsonObject properties, JsonArray required) {
  return JsonObject{{"type", "object"}, {"properties", std::move(properties)}, {"required", std::move(required)}};
}

JsonObject integer_schema() { return JsonObject{{"type", "integer"}, {"minimum", 0}}; }

// Each declaration of `file` that lies inside another's lines and names it
// as its container is a member of the outermost such one; the rest stand at
// the top. Tops in the order of the file, each with its members in order.
std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> outline_of(const TreeIndex& index,
                                                                            std::uint32_t file) {
  const std::span<const SymbolEntry> symbols = index.symbols(file);
  const std::span<const SymbolExtent> extents = index.extents(file);
  std::vector<std::uint32_t> order(symbols.size());
  for (std::uint32_t s = 0; s < order.size(); ++s) order[s] = s;
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (symbols[a].line != symbols[b].line) return symbols[a].line < symbols[b].line;
    return extents[a].last_line > extents[b].last_line;
  });
  std::vector<std::pair<std::uint32_t, std::vector<std::uint32_t>>> tops;
  for (std::uint32_t s : order) {
    if (!tops.empty() && !extents[s].container.empty()) {
      const std::uint32_t top = tops.back().first;
      if (symbols[s].line >= symbols[top].line && extents[s].last_line <= extents[top].last_line) {
        tops.back().second.push_back(s);
        continue;
      }
    }
    tops.emplace_back(s, std::vector<std::uint32_t>{});
  }
  return tops;
}

// ---- find_symbol

const ToolArgument kFindSymbolArguments[] = {
    {.name = "query",
     .kind = ArgumentKind::Text,
     .description = "A name to look for: matched exactly first, then ignoring case, then as a prefix, then as a "
                    "substring ignoring case. `Container.member` or `Container::member` (`Client.search`, "
                    "`Index::add`) looks for members of that class, type or impl",
     .required = true},
    {.name = "kind",
     .kind = ArgumentKind::Choice,
     .description = "Only declarations of this kind",
     .choices = kKinds},
    {.name = "languages",
     .kind = ArgumentKind::Choices,
     .description = "Only declarations in files of these languages: \"all\" or an array of names",
     .choices = language_selection_names()},
    {.name = "path",
     .kind = ArgumentKind::Text,
     .description = "Only declarations in this file or below this directory, absolute or relative to the root"},
    root_argument(),
    budget_argument(),
};

}  // namespace

// The table has static storage, so the span stays valid after the return.
std::span<const ToolArgument> find_symbol_arguments() { return kFindSymbolArguments; }

// Extends the common declaration schema with the `match` key that call_find_symbol sets on each
// item. The properties are copied out, extended and set back.
JsonValue find_symbol_schema() {
  JsonObject match = declaration_schema(true);
  JsonObject properties = match.find("properties")->as_object();
  properties.set("match",
                 JsonObject{{"type", "string"},
                            {"enum", JsonArray{"exact", "exact ignoring case", "prefix", "substring"}}});
  match.set("properties", std::move(properties));
  return object_schema(JsonObject{{"query", JsonObject{{"type", "string"}}},
                                  {"total", integer_schema()},
                                  {"matches", JsonObject{{"type", "array"}, {"items", std::move(match)}}}},
                       JsonArray{"query", "total", "matches"});
}

ToolResult call_find_symbol(ServerSession& session, const ToolCall& call) {
  SymbolQuery query;
  query.text = text_argument(call, "query").value_or("");
  query.text = std::string(trim_white_space(query.text));
  // Tested after trimming, so a query of nothing but white space is refused too, before the tree
  // is opened.
  if (query.text.empty()) return ToolResult{"query is empty: give a name to look for", true};
  if (std::optional<std::string> kind = text_argument(call, "kind")) query.kind = kind_named(*kind);
  // "all" arrives as a string, not an array, so it leaves query.languages unset, exactly as
  // leaving the argument out does.
  if (const JsonValue* languages = call.arguments.find("languages");
      languages != nullptr && languages->kind() == JsonValue::Kind::Array) {
    for (const JsonValue& name : languages->as_array()) {
      // The dereference relies on the argument's reader having accepted only names from the
      // choices. The first name sets the selection and each later one is joined to it, so two
      // names select the files of either language.
      LanguageSelection one = *LanguageSelection::named(name.as_string());
      query.languages = query.languages ? *query.languages | one : one;
    }
  }
  auto opened = open_tree(session, call);
  if (auto* refusal = std::get_if<ToolResult>(&opened)) return std::move(*refusal);
  const TreeCall& tree = std::get<TreeCall>(opened);
  const TreeIndex& index = *tree.index;
  if (std::optional<std::string> path = text_argument(call, "path")) {
    // A path that cannot be resolved in the tree is answered as an error, not as an empty list of
    // matches.
    Result<std::string> scope = path_in_tree(index, *path);
    if (!scope) return ToolResult{scope.error().message, true};
    query.path = std::move(*scope);
  }

  const std::vector<SymbolMatch> matches = find_symbols(index, query);
  // The total is taken before the list is bounded, so a caller can tell that matches were left out
  // by comparing it with the length of `matches`.
  JsonObject answer{{"query", query.text}, {"total", std::uint64_t{matches.size()}}};
  BoundedList list(answer, "matches", tree.max_bytes);
  for (const SymbolMatch& match : matches) {
    JsonObject item = declaration_json(index, match.declaration, true);
    item.set("match", std::string(name_match_text(match.match)));
    // Stops at the first item the list refuses, so what is returned is an unbroken leading run of
    // the matches in the order find_symbols gave them.
    if (!list.add(std::move(item))) break;
  }
  answer.set("matches", list.take());
  return answer_result(std::move(answer));
}

// ---- read_symbol

namespace {

// Neither `name` nor `line` is marked required because either one is enough; call_read_symbol
// refuses a call that has neither.
const ToolArgument kReadSymbolArguments[] = {
    {.name = "path",
     .kind = ArgumentKind::Text,
     .description = "The file that declares it, absolute or relative to the root",
     .required = true},
    {.name = "name",
     .kind = ArgumentKind::Text,
     .description = "The declaration's name (`Container.member` for a member of one container); with `line` too, "
                    "the one of that name at or around that line"},
    {.name = "line",
     .kind = ArgumentKind::Line,
     .description = "A line of the declaration (1-based): without `name`, the innermost declaration holding it"},
    root_argument(),
    budget_argument(),
};

// Where each line of `text` begins, and one past the end.
std::vector<std::size_t> line_starts(std::string_view text) {
  // The result holds one entry more than there are lines, and line n runs from starts[n - 1] up to
  // starts[n], newline included. "a\nb" gives 0, 2, 3 and "a\nb\n" gives 0, 2, 4, two lines each;
  // an empty text gives only 0, which is no lines.
  std::vector<std::size_t> starts{0};
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    starts.push_back(at + 1);
  }
  if (starts.back() != text.size()) starts.push_back(text.size());
  return starts;
}

}  // namespace

std::span<const ToolArgument> read_symbol_arguments() { return kReadSymbolArguments; }

JsonValue read_symbol_schema() {
  JsonObject schema = declaration_schema(true);
  JsonObject properties = schema.find("properties")->as_object();
  JsonArray required = schema.find("required")->as_array();
  properties.set("text", JsonObject{{"type", "string"}});
  properties.set("complete", JsonObject{{"type", "boolean"}});
  // The declaration's first line less one when not even that line fits.
  properties.set("shown_last_line", JsonObject{{"type", "integer"}, {"minimum", 0}});
  properties.set("members", JsonObject{{"type", "array"}, {"items", declaration_schema(false)}});
  // These three are in every successful answer. `members` stays optional because it is set only
  // when the whole text does not fit the budget.
  for (const char* name : {"text", "complete", "shown_last_line"}) required.push_back(name);
  schema.set("properties", std::move(properties));
  schema.set("required", std::move(required));
  return schema;
}

ToolResult call_read_symbol(ServerSession& session, const ToolCall& call) {
  const std::optional<std::string> name = text_argument(call, "name");
  const JsonValue* line_value = call.arguments.find("line");
  // 0 for none: the argument's reader takes lines from 1.
  const std::uint64_t line = line_value != nullptr ? line_value->as_unsigned() : 0;
  // A blank name counts as no name, so with a line given the call goes on and searches by line
  // alone.
  if ((!name || trim_white_space(*name).empty()) && line == 0) {
    return ToolResult{"name is empty: give the declaration's name or a line of it", true};
  }
  auto opened = open_tree(session, call);
  if (auto* refusal = std::get_if<ToolResult>(&opened)) return std::move(*refusal);
  const TreeCall& tree = std::get<TreeCall>(opened);
  const TreeIndex& index = *tree.index;
  const std::string path = text_argument(call, "path").value_or("");
  auto found = indexed_file(index, path);
  if (auto* refusal = std::get_if<ToolResult>(&found)) return std::move(*refusal);
  const std::uint32_t file = std::get<std::uint32_t>(found);

  // The declaration: of the name when given (the one holding `line`, or
  // starting nearest it, when given too), else the innermost holding `line`.
  const std::span<const SymbolEntry> symbols = index.symbols(file);
  const std::span<const SymbolExtent> extents = index.extents(file);
  std::optional<std::uint32_t> chosen;
  const auto distance = [&](std::uint32_t s) -> std::uint64_t {
    if (line == 0) return 0;
    if (line >= symbols[s].line && line <= extents[s].last_line) return 0;
    return line < symbols[s].line ? symbols[s].line - line : line - extents[s].last_line;
  };
  const auto span_of = [&](std::uint32_t s) { return extents[s].last_line - symbols[s].line; };
  std::string wanted = name ? std::string(trim_white_space(*name)) : std::string();
  std::string container;
  // Splits at the last separator, trying the dot first: "A.b.c" becomes container "A.b" and name
  // "c", and "N::C.m" becomes "N::C" and "m". A separator needs text on both sides, so ".x" stays
  // whole. The container is copied out before `wanted` is overwritten.
  if (const std::size_t dot = wanted.rfind('.'); dot != std::string::npos && dot > 0 && dot + 1 < wanted.size()) {
    container = wanted.substr(0, dot);
    wanted = wanted.substr(dot + 1);
  } else if (const std::size_t colons = wanted.rfind("::");
             colons != std::string::npos && colons > 0 && colons + 2 < wanted.size()) {
    container = wanted.substr(0, colons);
    wanted = wanted.substr(colons + 2);
  }
  for (std::uint32_t s = 0; s < symbols.size(); ++s) {
    // With a name, the line only ranks the candidates and need not lie in any of them. Without
    // one, a declaration that does not hold the line is dropped.
    if (!wanted.empty()) {
      if (symbols[s].name != wanted || (!container.empty() && extents[s].container != container)) continue;
    } else if (distance(s) != 0) {
      continue;
    }
    if (!chosen || distance(s) < distance(*chosen) ||
        (distance(s) == distance(*chosen) && wanted.empty() && span_of(s) < span_of(*chosen))) {
      chosen = s;
    }
  }
  if (!chosen) {
    return ToolResult{wanted.empty() ? "no declaration holds line " + std::to_string(line) + " of " + path
                                     : "no declaration named " + std::string(trim_white_space(*name)) +
                                           " in " + path,
                      true};
  }
  const std::uint32_t s = *chosen;

  // The text is read from disk now, while the line numbers come from the index, so the two may
  // disagree if the file has changed since it was indexed.
  std::optional<std::string> text = read_text_file(index.root() + "/" + index.path(file));
  if (!text) return ToolResult{"cannot read " + path, true};
  const std::vector<std::size_t> starts = line_starts(*text);
  const std::uint64_t first = symbols[s].line;
  // Clamped to the lines the file has now, so that starts[last] exists. For a declaration on
  // 10-20, a file of 15 lines gives last 15, while one of 8 lines gives last 8, below first, and
  // is refused.
  const std::uint64_t last = std::min<std::uint64_t>(extents[s].last_line, starts.size() - 1);
  if (first > last) return ToolResult{"the file changed while it was read: " + path, true};

  JsonObject answer = declaration_json(index, SymbolRef{file, s}, true);
  answer.set("complete", true);
  answer.set("shown_last_line", last);
  const std::string_view whole(text->data() + starts[first - 1], starts[last] - starts[first - 1]);
  answer.set("text", std::string(whole));
  // The budget is compared with the size of the serialized answer, so escaping and the other keys
  // count as well as the text.
  if (to_json(answer).size() <= tree.max_bytes) return answer_result(std::move(answer));

  // Over the budget: the outline of its members, then as many of its first
  // lines as fit beside them, never part of a line.
  answer.set("complete", false);
  // Cleared before the outline is built, so the full text that did not fit no longer weighs on the
  // answer's size.
  answer.set("text", std::string());
  {
    // A quarter of the budget is kept for the first lines.
    BoundedList members(answer, "members", tree.max_bytes - tree.max_bytes / 4);
    for (std::uint32_t m = 0; m < symbols.size(); ++m) {
      if (m == s || symbols[m].line < first || extents[m].last_line > last) continue;
      // A declaration with exactly the same lines as the chosen one cannot be told from its
      // container by position, so it is not listed as a member.
      if (symbols[m].line == first && extents[m].last_line == last) continue;
      if (!members.add(declaration_json(index, SymbolRef{file, m}, false))) break;
    }
    answer.set("members", members.take());
  }
  // Measured with an empty text and with the outline in place. `shown_last_line` still holds
  // `last` here, and the final value is never larger, so it cannot take more digits than were
  // counted.
  const std::uint64_t base = to_json(answer).size() + 20;
  std::uint64_t used = 0;
  std::uint64_t shown = first - 1;
  for (std::uint64_t l = first; l <= last; ++l) {
    const std::string_view one(text->data() + starts[l - 1], starts[l] - starts[l - 1]);
    // What the line costs once escaped, less the two quotes of a string of its own. An "x" and its
    // newline are two bytes in the file but three in JSON when the newline is written as \n.
    const std::uint64_t bytes = to_json(JsonValue(one)).size() - 2;
    if (base + used + bytes > tree.max_bytes) break;
    used += bytes;
    shown = l;
  }
  // At least one line fitted; starts[shown] is the end of the last one. With first 10 and shown
  // 12, the slice runs from starts[9] to starts[12].
  if (shown >= first) {
    answer.set("text", std::string(text->data() + starts[first - 1], starts[shown] - starts[first - 1]));
    answer.set("shown_last_line", shown);
  } else {
    answer.set("shown_last_line", first - 1);
  }
  return answer_result(std::move(answer));
}

// ---- file_outline

namespace {

const ToolArgument kFileOutlineArguments[] = {
    {.name = "path",
     .kind = ArgumentKind::Text,
     .description = "The file, absolute or relative to the root",
     .required = true},
    root_argument(),
    budget_argument(),
};

}  // namespace

std::span<const ToolArgument> file_outline_arguments() { return kFileOutlineArguments; }

JsonValue file_outline_schema() {
  JsonObject top = declaration_schema(false);
  JsonObject properties = top.find("properties")->as_object();
  properties.set("members", JsonObject{{"type", "array"}, {"items", declaration_schema(false)}});
  top.set("properties", std::move(properties));
  // `language` is left out of the required keys because call_file_outline sets it only when the
  // index knows one for the file.
  return object_schema(JsonObject{{"path", JsonObject{{"type", "string"}}},
                                  {"language", JsonObject{{"type", "string"}}},
                                  {"total", integer_schema()},
                                  {"declarations", JsonObject{{"type", "array"}, {"items", std::move(top)}}}},
                       JsonArray{"path", "total", "declarations"});
}

ToolResult call_file_outline(ServerSession& session, const ToolCall& call) {
  auto opened = open_tree(session, call);
  if (auto* refusal = std::get_if<ToolResult>(&opened)) return std::move(*refusal);
  const TreeCall& tree = std::get<TreeCall>(opened);
  const TreeIndex& index = *tree.index;
  auto found = indexed_file(index, text_argument(call, "path").value_or(""));
  if (auto* refusal = std::get_if<ToolResult>(&found)) return std::move(*refusal);
  const std::uint32_t file = std::get<std::uint32_t>(found);

  // Counts members as well as tops, so it can exceed the length of `declarations` even when
  // nothing was left out.
  JsonObject answer{{"path", index.path(file)}, {"total", std::uint64_t{index.symbols(file).size()}}};
  if (std::optional<Language> language = index.language(file)) {
    answer.set("language", std::string(language_row(*language).name));
  }
  BoundedList list(answer, "declarations", tree.max_bytes);
  for (const auto& [top, members] : outline_of(index, file)) {
    // A top and all its members go to the list as a single item, so a listed declaration never
    // appears with only some of its members.
    JsonObject item = declaration_json(index, SymbolRef{file, top}, false);
    if (!members.empty()) {
      JsonArray listed;
      for (std::uint32_t m : members) listed.push_back(declaration_json(index, SymbolRef{file, m}, false));
      item.set("members", std::move(listed));
    }
    if (!list.add(std::move(item))) break;
  }
  answer.set("declarations", list.take());
  return answer_result(std::move(answer));
}

}  // namespace brevlo
