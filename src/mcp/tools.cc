#include "mcp/tools.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <variant>

#include "context_map/context_map_json.h"
#include "context_map/context_map_outline.h"
#include "context_map/context_map_schema.h"
#include "context_map/map_format.h"
#include "json/json_reader.h"
#include "mcp/get_map.h"
#include "mcp/symbol_tools.h"
#include "mcp/use_tools.h"
#include "ranking/focus.h"

namespace brevlo {
namespace {

constexpr std::string_view kRankings[] = {"declarations", "references"};

// The tool's default budget, chosen so that a default call's whole result
// stays under 75,000 bytes, what the strictest agent host takes (25,000
// tokens) even at 3 bytes a token. A budget of B tokens holds a text of at
// most 4B bytes. As JSON, the text content escapes each of its bytes into at
// most two and the structured content writes it again: at most 12B bytes of
// map beside a few hundred of envelope, 60,000 at 5,000 tokens, whatever the
// tree. The outline (the default text) holds about twice the declarations in
// its 4B bytes and the structured content is their JSON, about twice the
// outline's bytes: results of 53,000-64,000 bytes on the thirteen benchmark
// corpora at 5,000 tokens, where 6,000 would pass 75,000 on one of them
// (bench/runs/2026-12-18-outline-format.md). A tree made of short
// declarations without signatures would take more, up to about 22B. The
// plain get_map method keeps its own default.
constexpr std::uint64_t kGetMapToolBudget = 5000;

// The largest file the tool reads unless BREVLO_MAX_FILE_MB says otherwise.
// The largest files of the benchmark corpora are bundles of about 9 MB: 16 MB
// keeps every one of them while a parse of a file at the limit (26 to 60
// times its text) stays within a gigabyte, and a generated file of hundreds
// of megabytes, which an agent cannot read either, costs nothing.
constexpr std::uint64_t kGetMapToolLargestFile = std::uint64_t{16} << 20;

// The text the tool answers with unless BREVLO_FORMAT or the `format`
// argument says otherwise: at one budget the outline holds 1.6 to 2.6 times
// the declarations of the JSON, and a task's map shows as many of the files
// that a commit changed or more (bench/runs/2026-12-18-outline-format.md).
constexpr MapFormat kGetMapToolFormat = MapFormat::Outline;

// The languages a call reads: the argument when given, else the server's
// setting, else every language (what serves an agent).
LanguageSelection languages_of(const ServerSession& session, const JsonValue* argument) {
  if (argument == nullptr) return session.options().languages.value_or(LanguageSelection::all());
  if (argument->kind() == JsonValue::Kind::String) return LanguageSelection::all();
  std::optional<LanguageSelection> languages;
  // The argument's reader took only names of the selection.
  for (const JsonValue& name : argument->as_array()) {
    LanguageSelection one = *LanguageSelection::named(name.as_string());
    languages = languages ? *languages | one : one;
  }
  return *languages;
}

// The argument descriptions below state the caps in words.
static_assert(kMaxFocusPaths == 10'000 && kMaxMentionBytes == 4 * 1024 * 1024);

// Read in this order: a refused language list is reported before a refused
// ranking, a ranking before a budget, and a budget before a path.
const ToolArgument kGetMapArguments[] = {
    {.name = "languages",
     .kind = ArgumentKind::Choices,
     .description =
         "The languages to read: \"all\", or an array of names (\"typescript\" reads .ts and .tsx files, "
         "\"javascript\" .js and .jsx, \"c\" and \"cpp\" both read .h files). Default: the server's setting, or "
         "every language",
     .choices = language_selection_names()},
    {.name = "ranking",
     .kind = ArgumentKind::Choice,
     .description =
         "How to choose what fits the budget. \"references\": the declarations that the rest of the code uses "
         "most, spread across files and directories, generated and minified code last, long signatures "
         "shortened. \"declarations\": files and declarations with the most and longest declarations first. "
         "Default: the server's BREVLO_RANKING, references when it is not set",
     .choices = kRankings},
    {.name = "focus",
     .kind = ArgumentKind::Texts,
     .description =
         "Files or directories you are working on, absolute or relative to the mapped directory. The map then "
         "starts with a short outline of them, then what they use and what uses them. A path that does not exist "
         "or lies outside the mapped directory is an error; a file the map leaves out (ignored, not source) "
         "focuses on the nearest directory above it that holds mapped files. At most 10,000 paths. Needs the "
         "references ranking"},
    {.name = "mentions",
     .kind = ArgumentKind::Texts,
     .description =
         "Names you are working with, or free text from which names (three characters or more) are taken: "
         "declarations of those names, and files named like them, come early. At most 4 MiB of text in all. Needs "
         "the references ranking"},
    {.name = "budget",
     .kind = ArgumentKind::Budget,
     .description = "Token budget (4 bytes of map per token): a count such as 8000, or text such as \"8k\". A "
                    "result holds the map twice, as text and as structured content (JSON): about 12 bytes per token of "
                    "budget. The default, 5000, keeps results under 75,000 bytes",
     .default_value = JsonValue(kGetMapToolBudget),
     .position = 1},
    {.name = "path",
     .kind = ArgumentKind::Path,
     .description = "Directory to map; relative paths start at the server's working directory. Default: the "
                    "client's first root when it offers roots, else the server's working directory",
     .position = 0},
    {.name = "format",
     .kind = ArgumentKind::Choice,
     .description =
         "The text of the result, which the budget counts. \"outline\": the root on the first line, then each "
         "file's path on a line of its own followed by one indented line per declaration: line number, kind, "
         "signature (or name); backslashes and control characters escaped as \\\\, \\n, \\t, \\xHH. "
         "\"json\": the same as the structured content. The structured content is the map as JSON either way. "
         "Default: the server's BREVLO_FORMAT, outline when it is not set",
     .choices = map_format_names()},
};

ToolResult call_get_map(ServerSession& session, const ToolCall& call) {
  GetMapParams params;
  params.largest_file_bytes = session.options().largest_file_bytes.value_or(kGetMapToolLargestFile);
  params.format = session.options().format.value_or(kGetMapToolFormat);
  if (const JsonValue* format = call.arguments.find("format")) params.format = *map_format_named(format->as_string());
  if (const JsonValue* path = call.arguments.find("path")) params.path = path->as_string();
  if (const JsonValue* budget = call.arguments.find("budget")) {
    params.budget = budget->kind() == JsonValue::Kind::Unsigned ? std::to_string(budget->as_unsigned())
                                                                 : budget->as_string();
  }
  // An agent's default: references, unless the server was set otherwise.
  std::optional<Ranking> chosen = session.options().ranking;
  const JsonValue* named = call.arguments.find("ranking");
  if (named != nullptr) chosen = *ranking_named(named->as_string());
  RankingRequest ranking{.ranking = chosen.value_or(Ranking::References),
                         .history = session.options().history.value_or(true)};
  if (const JsonValue* focus = call.arguments.find("focus")) {
    if (focus->as_array().size() > kMaxFocusPaths) {
      return ToolResult{"focus names " + std::to_string(focus->as_array().size()) + " paths; at most " +
                            std::to_string(kMaxFocusPaths) + " are taken",
                        true};
    }
    for (const JsonValue& path : focus->as_array()) ranking.focus.paths.push_back(path.as_string());
  }
  if (const JsonValue* mentions = call.arguments.find("mentions")) {
    std::vector<std::string_view> texts;
    std::size_t bytes = 0;
    for (const JsonValue& text : mentions->as_array()) {
      texts.push_back(text.as_string());
      bytes += text.as_string().size();
    }
    if (bytes > kMaxMentionBytes) {
      return ToolResult{"mentions hold " + std::to_string(bytes) + " bytes of text; at most " +
                            std::to_string(kMaxMentionBytes) + " are taken",
                        true};
    }
    ranking.focus.mentions = mentioned_names(texts);
  }
  if (!ranking.focus.empty() && ranking.ranking == Ranking::Declarations) {
    return ToolResult{named != nullptr ? "focus and mentions need the references ranking, not \"declarations\""
                                       : "focus and mentions need the references ranking, but the server's "
                                         "BREVLO_RANKING is declarations: pass \"ranking\": \"references\"",
                      true};
  }

  const LanguageSelection languages = languages_of(session, call.arguments.find("languages"));

  std::variant<FittedMap, JsonRpcError> fitted =
      get_map_fitted(session, params, ranking, languages, call.progress, call.cancellation);
  if (auto* error = std::get_if<JsonRpcError>(&fitted)) return ToolResult{std::move(error->message), true};
  const ContextMap& map = std::get<FittedMap>(fitted).map;
  Result<std::string> json = serialize_context_map(map);
  // The structured content is the JSON text read back, so the two cannot differ.
  Result<JsonValue> structured = json ? parse_json_value(*json) : Result<JsonValue>(json.error());
  if (!structured) return ToolResult{"failed to serialize context map", true};
  std::string text = params.format == MapFormat::Outline ? write_outline(map) : std::move(*json);
  return ToolResult{std::move(text), false, std::move(*structured)};
}

const Tool kTools[] = {
    {.name = "get_map",
     .title = "Source tree map",
     .description = "Index a source tree (TypeScript/JavaScript, Python, Rust, Go, Java, C, C++, C#, Ruby, PHP) and "
                    "return its context map: the files' classes, functions, methods and types with line, kind and "
                    "signature, ranked and cut to fit a token budget, as a compact outline (each file's path, then "
                    "one indented line per declaration: line, kind, signature) or, with `format`, as JSON. Ranked "
                    "by references unless the server's BREVLO_RANKING or the `ranking` argument says otherwise; "
                    "give `focus` (the files you work on) and `mentions` (names you work with) to get the map of "
                    "your task. A result holds the map twice, as text and as structured content (JSON): about 12 "
                    "bytes per token of `budget`, under 75,000 bytes at the default",
     .arguments = {kGetMapArguments, "GetMapParams"},
     // It reads the tree and keeps what it extracted in memory; nothing
     // outside the process changes, and nothing beyond the machine is reached.
     .hints = {.read_only = true, .idempotent = true, .open_world = false},
     .output_schema = context_map_schema,
     .handle = call_get_map},
    // The questions an agent asks after the map. Each reads the tree as it
    // stands, through the same cache as get_map, and answers within a budget.
    {.name = "find_symbol",
     .title = "Find declarations by name",
     .description = "Where is X declared? Finds classes, functions, methods and types by name (exact, then "
                    "ignoring case, prefix and substring; `Container.member` for members) across the tree, the "
                    "project's most used match first, each with path, first and last line, kind, signature and "
                    "container. Use it instead of grep to locate a declaration; then read_symbol to see it",
     .arguments = {find_symbol_arguments(), "FindSymbolParams"},
     .hints = {.read_only = true, .idempotent = true, .open_world = false},
     .output_schema = find_symbol_schema,
     .handle = call_find_symbol},
    {.name = "read_symbol",
     .title = "Read one declaration",
     .description = "Shows the source of one declaration (by path and name, or path and line) exactly as in the "
                    "file, from its first to its last line. Use it instead of reading a whole file when you need "
                    "one function, method or class; a declaration over the budget gives its first lines and the "
                    "outline of its members",
     .arguments = {read_symbol_arguments(), "ReadSymbolParams"},
     .hints = {.read_only = true, .idempotent = true, .open_world = false},
     .output_schema = read_symbol_schema,
     .handle = call_read_symbol},
    {.name = "find_uses",
     .title = "Find where a name is used",
     .description = "Who uses X? Lists the lines where code uses a name (never comments or strings), with each "
                    "line's text: the declaring file and its directory first, then the files that use what it "
                    "declares, then the rest by rank; `only_this_declaration` keeps the files that can mean the one "
                    "in `path`. Use it before changing or renaming something; cut to the budget with the count of "
                    "uses and files; files past what one call parses are named in `not_read`",
     .arguments = {find_uses_arguments(), "FindUsesParams"},
     .hints = {.read_only = true, .idempotent = true, .open_world = false},
     .output_schema = find_uses_schema,
     .handle = call_find_uses},
    {.name = "file_outline",
     .title = "Outline of one file",
     .description = "Lists every declaration of one file with its first and last lines and signature, members "
                    "nested under their class or type. Use it to see what a file holds before reading parts of it",
     .arguments = {file_outline_arguments(), "FileOutlineParams"},
     .hints = {.read_only = true, .idempotent = true, .open_world = false},
     .output_schema = file_outline_schema,
     .handle = call_file_outline},
    {.name = "related_files",
     .title = "Files that go with one file",
     .description = "For one file: its tests, the files declaring names it uses, the files using names it "
                    "declares and the files that changed with it in the repository's history, each with the reason "
                    "and the names or commits, ranked. Use it to find what else to read or "
                    "change along with a file",
     .arguments = {related_files_arguments(), "RelatedFilesParams"},
     .hints = {.read_only = true, .idempotent = true, .open_world = false},
     .output_schema = related_files_schema,
     .handle = call_related_files},
};

}  // namespace

std::span<const Tool> tools() { return kTools; }

const Tool* tool_named(std::string_view name) {
  for (const Tool& tool : kTools) {
    if (tool.name == name) return &tool;
  }
  return nullptr;
}

JsonValue tool_listing(const Tool& tool, Revision revision) {
  JsonObject listing{
      {"name", std::string(tool.name)},
      {"description", std::string(tool.description)},
      {"inputSchema", input_schema(tool.arguments)},
  };
  if (has_tool_annotations(revision)) {
    listing.set("annotations", JsonObject{
                                   {"title", std::string(tool.title)},
                                   {"readOnlyHint", tool.hints.read_only},
                                   {"idempotentHint", tool.hints.idempotent},
                                   {"openWorldHint", tool.hints.open_world},
                               });
  }
  if (has_structured_results(revision)) {
    listing.set("title", std::string(tool.title));
    if (tool.output_schema != nullptr) listing.set("outputSchema", tool.output_schema());
  }
  return listing;
}

}  // namespace brevlo
