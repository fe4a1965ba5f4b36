#include "mcp/use_tools.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "cache/history_cache.h"
#include "common/file_reading.h"
#include "common/paths.h"
#include "common/thread_count.h"
#include "discovery/git_history.h"
#include "common/utf8.h"
#include "indexer/declaration_reach.h"
#include "indexer/symbol_search.h"
#include "indexer/use_lines.h"
#include "mcp/navigation.h"
#include "ranking/co_change.h"
#include "ranking/file_priors.h"

namespace brevlo {
namespace {

// A line of code as an answer shows it, at most this many bytes.
constexpr std::uint64_t kLineBytes = 160;
// Files using the name that a call did not read, named in the answer: the
// first in order are where to look next.
constexpr std::size_t kNotReadShown = 5;

JsonObject integer_schema() { return JsonObject{{"type", "integer"}, {"minimum", 0}}; }

// ---- find_uses

const ToolArgument kFindUsesArguments[] = {
    {.name = "name",
     .kind = ArgumentKind::Text,
     .description = "The name whose uses to find: every place code says it (calls, references, types, fields, "
                    "imports), never inside comments or strings",
     .required = true},
    {.name = "path",
     .kind = ArgumentKind::Text,
     .description = "The file declaring the name you mean, absolute or relative to the root: its importers and "
                    "its directory come first. Default: the file of the declaration find_symbol lists first"},
    {.name = "only_this_declaration",
     .kind = ArgumentKind::Flag,
     .description = "With `path`: only the files that can mean the declaration in `path` (the file itself, files "
                    "using a name only it declares, and files of its language in its directory or below or "
                    "naming its module), leaving out the uses of namesakes declared elsewhere",
     .default_value = JsonValue(false)},
    root_argument(),
    budget_argument(),
};

std::string count_text(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// What the answer says of its size in words: the uses and files shown, and
// when it is cut, how many there are in all.
std::string uses_summary(std::uint64_t shown, std::uint64_t files_shown, std::uint64_t total, std::uint64_t counted,
                         std::uint64_t files) {
  std::string text = count_text(shown, "use", "uses") + " in " + count_text(files_shown, "file", "files");
  if (files_shown == files) return text + ", all shown";
  text = "showing " + text + " of " + std::to_string(files);
  if (counted == files) return text + "; " + count_text(total, "use", "uses") + " in all";
  return text + "; at least " + count_text(total, "use", "uses") + " (counted in " + std::to_string(counted) +
         " of the " + std::to_string(files) + " files)";
}

// The lines of a file too large to parse when asked, whose line starts the
// index keeps (NameLines::line_starts), each read from the last start before
// it: a few kilobytes of a bundle of megabytes, where reading each file whole
// took a call on next 5 ms a file shown and 100 to 500 ms in all.
class KeptLineTexts {
 public:
  KeptLineTexts(const std::string& path, std::vector<LineStart> starts)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)), starts_(std::move(starts)) {}
  ~KeptLineTexts() {
    if (fd_ >= 0) close(fd_);
  }
  KeptLineTexts(const KeptLineTexts&) = delete;
  KeptLineTexts& operator=(const KeptLineTexts&) = delete;

  bool opened() const { return fd_ >= 0 && !starts_.empty(); }

  // What LineTexts::text_of gives for `line` of the whole text; lines asked
  // in ascending order.
  std::string text_of(std::uint64_t line, std::uint64_t max_bytes) {
    const auto after = std::upper_bound(starts_.begin(), starts_.end(), line,
                                        [](std::uint64_t wanted, const LineStart& start) { return wanted < start.line; });
    const LineStart& start = after == starts_.begin() ? starts_.front() : *std::prev(after);
    if (at_.line > line || at_.line < start.line) at_ = start;
    while (at_.line < line) {
      const std::string_view held = held_from(at_.offset);
      if (held.empty()) return {};  // past the last line
      const void* feed = std::memchr(held.data(), '\n', held.size());
      if (feed == nullptr) {
        at_.offset += held.size();
        continue;
      }
      at_.offset += static_cast<std::uint64_t>(static_cast<const char*>(feed) - held.data()) + 1;
      ++at_.line;
    }
    // The line up to its end, or to the first byte that line_text shows to
    // be cut before (a minified line runs to hundreds of kilobytes).
    std::string text;
    std::size_t content = std::string::npos;  // where it starts past the leading white space
    for (std::uint64_t offset = at_.offset;;) {
      const std::string_view held = held_from(offset);
      if (held.empty()) break;
      for (const char c : held) {
        if (c == '\n') return line_text(text, max_bytes);
        if (content == std::string::npos && c != ' ' && c != '\t') content = text.size();
        text.push_back(c);
        if (content != std::string::npos && text.size() - content > max_bytes && c != ' ' && c != '\t' &&
            c != '\r') {
          return line_text(text, max_bytes);
        }
      }
      offset += held.size();
    }
    return line_text(text, max_bytes);
  }

 private:
  static constexpr std::size_t kReadBytes = std::size_t{16} << 10;

  // The bytes held from `offset` on, read when not held; none at the end of
  // the file or when it cannot be read.
  std::string_view held_from(std::uint64_t offset) {
    if (offset < held_at_ || offset >= held_at_ + held_.size()) {
      held_.resize(kReadBytes);
      ssize_t got;
      do {
        got = pread(fd_, held_.data(), held_.size(), static_cast<off_t>(offset));
      } while (got < 0 && errno == EINTR);
      held_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
      held_at_ = offset;
    }
    return std::string_view(held_).substr(static_cast<std::size_t>(offset - held_at_));
  }

  int fd_;
  std::vector<LineStart> starts_;
  LineStart at_;  // the last line found
  std::string held_;
  std::uint64_t held_at_ = 0;
};

}  // namespace

std::span<const ToolArgument> find_uses_arguments() { return kFindUsesArguments; }

JsonValue find_uses_schema() {
  JsonObject use{{"type", "object"},
                 {"properties", JsonObject{{"path", JsonObject{{"type", "string"}}},
                                           {"line", JsonObject{{"type", "integer"}, {"minimum", 1}}},
                                           {"text", JsonObject{{"type", "string"}}}}},
                 {"required", JsonArray{"path", "line", "text"}}};
  return JsonObject{
      {"type", "object"},
      {"properties", JsonObject{{"name", JsonObject{{"type", "string"}}},
                                {"declared_in", JsonObject{{"type", "string"}}},
                                {"files", integer_schema()},
                                {"files_shown", integer_schema()},
                                {"files_counted", integer_schema()},
                                {"not_read", JsonObject{{"type", "array"}, {"items", JsonObject{{"type", "string"}}}}},
                                {"uses_total", integer_schema()},
                                {"complete", JsonObject{{"type", "boolean"}}},
                                {"summary", JsonObject{{"type", "string"}}},
                                {"uses", JsonObject{{"type", "array"}, {"items", std::move(use)}}}}},
      {"required", JsonArray{"name", "files", "files_shown", "files_counted", "uses_total", "complete", "summary",
                             "uses"}}};
}

ToolResult call_find_uses(ServerSession& session, const ToolCall& call) {
  const std::string name(trim_white_space(text_argument(call, "name").value_or("")));
  if (name.empty()) return ToolResult{"name is empty: give the name whose uses to find", true};
  const JsonValue* only = call.arguments.find("only_this_declaration");
  const bool only_declaration = only != nullptr && only->as_bool();
  const std::optional<std::string> given_path = text_argument(call, "path");
  if (only_declaration && !given_path) {
    return ToolResult{"only_this_declaration needs path: the file declaring the name you mean", true};
  }
  auto opened = open_tree(session, call);
  if (auto* refusal = std::get_if<ToolResult>(&opened)) return std::move(*refusal);
  const TreeCall& tree = std::get<TreeCall>(opened);
  const TreeIndex& index = *tree.index;

  // The declaring file: the one given, else the one find_symbol puts first.
  std::optional<std::uint32_t> declarer;
  if (given_path) {
    auto found = indexed_file(index, *given_path);
    if (auto* refusal = std::get_if<ToolResult>(&found)) return std::move(*refusal);
    declarer = std::get<std::uint32_t>(found);
  } else if (std::vector<SymbolRef> named = declarations_named(index, name); !named.empty()) {
    declarer = named.front().file;
  }

  std::vector<std::uint32_t> files = index.files_using(name);
  // Files whose reach only their text tells are read here; their text is
  // read again below only if they are shown or counted.
  if (only_declaration) {
    const std::span<const SymbolEntry> declared = index.symbols(*declarer);
    if (std::none_of(declared.begin(), declared.end(), [&](const SymbolEntry& s) { return s.name == name; })) {
      return ToolResult{index.path(*declarer) + " declares no " + name, true};
    }
    const DeclarationReach reach(index, *declarer, name);
    std::erase_if(files, [&](std::uint32_t file) {
      if (std::optional<bool> reaches = reach.reaches(file)) return !*reaches;
      const std::optional<std::string> text = read_text_file(index.root() + "/" + index.path(file));
      return !text || !reach.mentions_module(*text);
    });
  }

  // Files in three bands: the declaring file and its directory, the files
  // using what it declares, the rest; each by rank, then path. Code made by
  // a program (bundles, minified or generated files) comes after them all:
  // its uses are seldom what an agent looks for, and its files are the
  // largest to parse.
  std::vector<char> importer(index.file_count(), 0);
  if (declarer) {
    for (const SymbolEntry& symbol : index.symbols(*declarer)) {
      for (std::uint32_t user : index.files_using(symbol.name)) importer[user] = 1;
    }
  }
  const auto band = [&](std::uint32_t file) {
    if (!hand_written(index.file_weight(file))) return 3;
    if (!declarer) return 2;
    if (file == *declarer || directory_of(index.path(file)) == directory_of(index.path(*declarer))) return 0;
    return importer[file] ? 1 : 2;
  };
  std::stable_sort(files.begin(), files.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (band(a) != band(b)) return band(a) < band(b);
    if (index.file_rank(a) != index.file_rank(b)) return index.file_rank(a) < index.file_rank(b);
    return index.path(a) < index.path(b);
  });

  // The files this call parses, by their size on disk: as many as the bound
  // holds, in order, past the ones too large for what is left. A file too
  // large for any call has its lines from the index, which its extraction
  // kept. What the answer holds depends on nothing but the tree.
  const NameId id = name_id(name);
  std::vector<std::uint64_t> costs(files.size(), 0);
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (index.uses(files[i]).lines.kept()) {
      costs[i] = UINT64_MAX;
      continue;
    }
    struct stat status {};
    const std::string full = index.root() + "/" + index.path(files[i]);
    if (stat(full.c_str(), &status) == 0 && status.st_size > 0) {
      costs[i] = use_parse_cost(static_cast<std::uint64_t>(status.st_size), index.uses(files[i]).minified);
    }
  }
  const std::vector<char> parsed = files_to_parse(costs, kUseParseBound);
  std::vector<char> kept(files.size(), 0);
  std::vector<std::optional<std::string>> texts(files.size());
  std::vector<UseSource> sources;
  std::vector<std::size_t> source_of(files.size(), SIZE_MAX);
  JsonArray not_read;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!parsed[i]) {
      kept[i] = index.uses(files[i]).lines.kept();
      if (!kept[i] && not_read.size() < kNotReadShown) not_read.push_back(index.path(files[i]));
      continue;
    }
    const std::optional<Language> language = index.language(files[i]);
    texts[i] = read_text_file(index.root() + "/" + index.path(files[i]));
    if (!language || !texts[i] || !is_valid_utf8(*texts[i])) continue;
    source_of[i] = sources.size();
    sources.push_back(UseSource{*texts[i], *language});
  }
  const std::vector<std::vector<std::uint64_t>> lines_of =
      lines_using_name_in(sources, name, session.options().index.threads != 0 ? session.options().index.threads
                                                                              : available_cpus(),
                          call.cancellation);
  if (cancelled(call.cancellation)) return ToolResult{"cancelled", true};
  // The kept lines of a file: those of its place among its sorted names.
  const auto kept_lines = [&](std::uint32_t file) {
    const std::vector<NameId>& names = index.uses(file).names;
    const auto at = std::lower_bound(names.begin(), names.end(), id);
    if (at == names.end() || *at != id) return std::vector<std::uint64_t>();
    return index.uses(file).lines.lines_of(static_cast<std::size_t>(at - names.begin()));
  };

  JsonObject answer{{"name", name}, {"files", std::uint64_t{files.size()}}};
  if (declarer) answer.set("declared_in", index.path(*declarer));
  if (!not_read.empty()) answer.set("not_read", std::move(not_read));
  // The room of what is written once the list is filled: every count at its
  // widest, the summary in its longest form.
  for (const char* count : {"files_shown", "files_counted", "uses_total"}) answer.set(count, UINT64_MAX);
  answer.set("complete", false);
  answer.set("summary", uses_summary(UINT64_MAX, UINT64_MAX - 1, UINT64_MAX, UINT64_MAX - 1, UINT64_MAX));
  // The uses of the files parsed, listed in order until the list is full and
  // counted after: the index knows which files use the name, not where or
  // how often.
  BoundedList list(answer, "uses", tree.max_bytes);
  std::uint64_t files_shown = 0;
  std::uint64_t files_counted = 0;
  std::uint64_t uses_total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!parsed[i] && !kept[i]) continue;
    ++files_counted;
    std::vector<std::uint64_t> from_index;
    std::optional<KeptLineTexts> kept_texts;
    std::optional<LineTexts> line_texts;
    if (kept[i]) {
      from_index = kept_lines(files[i]);
      // Only the lines shown are read: a bundle is never parsed nor read whole.
      if (!list.full()) {
        kept_texts.emplace(index.root() + "/" + index.path(files[i]), index.uses(files[i]).lines.line_starts());
        if (!kept_texts->opened()) {
          ++files_shown;
          continue;
        }
      }
    } else if (source_of[i] == SIZE_MAX) {
      if (!list.full()) ++files_shown;
      continue;
    } else {
      line_texts.emplace(*texts[i]);
    }
    const std::vector<std::uint64_t>& lines = kept[i] ? from_index : lines_of[source_of[i]];
    uses_total += lines.size();
    if (list.full()) continue;
    bool whole = true;
    for (std::uint64_t line : lines) {
      if (!list.add(JsonObject{{"path", index.path(files[i])},
                               {"line", line},
                               {"text", kept[i] ? kept_texts->text_of(line, kLineBytes)
                                                : line_texts->text_of(line, kLineBytes)}})) {
        whole = false;
        break;
      }
    }
    if (whole) ++files_shown;
  }
  const std::uint64_t uses_shown = list.size();
  answer.set("files_shown", files_shown);
  answer.set("files_counted", files_counted);
  answer.set("uses_total", uses_total);
  answer.set("complete", files_shown == files.size());
  answer.set("summary", uses_summary(uses_shown, files_shown, uses_total, files_counted, files.size()));
  answer.set("uses", list.take());
  return answer_result(std::move(answer));
}

// ---- related_files

namespace {

const ToolArgument kRelatedFilesArguments[] = {
    {.name = "path",
     .kind = ArgumentKind::Text,
     .description = "The file, absolute or relative to the root",
     .required = true},
    root_argument(),
    budget_argument(),
};

// A name declared in more files than this links nothing: `get` or `init`
// say little about which file goes with which.
constexpr std::size_t kMostDeclarers = 8;
// Names listed per reason.
constexpr std::size_t kNamesShown = 5;

// A file's name without its extensions and test markers, lowered:
// `parser_test.go`, `test_parser.py`, `Parser.test.ts`, `ParserTest.java`
// and `parser_spec.rb` all give "parser".
std::string stem_core(std::string_view path) {
  std::string_view name = file_name(path);
  name = name.substr(0, name.find('.'));
  std::string lowered;
  for (char c : name) lowered.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  for (std::string_view prefix : {"test_", "tests_"}) {
    if (lowered.starts_with(prefix)) lowered.erase(0, prefix.size());
  }
  for (std::string_view suffix : {"_test", "_tests", "_spec", "test", "tests", "spec"}) {
    if (lowered.size() > suffix.size() && lowered.ends_with(suffix)) {
      lowered.erase(lowered.size() - suffix.size());
      break;
    }
  }
  while (!lowered.empty() && (lowered.back() == '_' || lowered.back() == '-')) lowered.pop_back();
  return lowered;
}

bool is_test_path(std::string_view path) {
  std::string lowered(path);
  for (char& c : lowered) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  const std::string_view name = file_name(lowered);
  for (std::string_view dir : {"/test/", "/tests/", "/__tests__/", "/spec/", "/testing/"}) {
    if (lowered.starts_with(dir.substr(1)) || lowered.find(dir) != std::string::npos) return true;
  }
  const std::string_view stem = name.substr(0, name.find('.'));
  return stem.starts_with("test_") || stem.ends_with("_test") || stem.ends_with("_tests") ||
         stem.ends_with("_spec") || stem.ends_with("test") || stem.ends_with("tests") ||
         name.find(".test.") != std::string_view::npos || name.find(".spec.") != std::string_view::npos;
}

struct Relation {
  bool test = false;
  std::vector<std::string_view> uses_from;  // names it declares that the file uses
  std::vector<std::string_view> used_by;    // names the file declares that it uses
  // Commits of the repository's history that changed both, and their
  // co-change weight (see co_change_partners); 0 for a file that is not one
  // of the file's strongest partners.
  std::uint64_t commits = 0;
  double history_weight = 0;
  double weight = 0;
};

// The history of the repository holding the tree, or null: none there, or
// the server told not to read it.
std::shared_ptr<const ChangeHistory> tree_history(const ServerSession& session, const TreeIndex& index) {
  if (!session.options().history.value_or(true)) return nullptr;
  std::optional<RepositoryHead> head = find_repository_head(index.root());
  if (!head) return nullptr;
  if (HistoryCache* cache = session.options().index.history) return cache->history(*head, HistoryLimits{});
  return std::make_shared<const ChangeHistory>(read_change_history(*head));
}

// Adds to `relations` the strongest co-change partners of `file`, each with
// its weight and the commits that changed both.
void add_history_partners(const TreeIndex& index, std::uint32_t file, const ChangeHistory& history,
                          std::map<std::uint32_t, Relation>& relations) {
  const std::vector<double> weights = co_change_partners(history, {index.path(file)}, index.entries());
  std::vector<std::uint32_t> partner_of(history.paths.size(), index.file_count());
  std::optional<std::uint32_t> own;
  for (std::uint32_t p = 0; p < history.paths.size(); ++p) {
    if (history.paths[p] == index.path(file)) own = p;
    std::optional<std::uint32_t> other = index.file_at(history.paths[p]);
    if (other && weights[*other] > 0) partner_of[p] = *other;
  }
  if (!own) return;
  for (const ChangeHistory::Commit& commit : history.commits) {
    if (!std::binary_search(commit.files.begin(), commit.files.end(), *own)) continue;
    for (std::uint32_t p : commit.files) {
      if (partner_of[p] != index.file_count()) ++relations[partner_of[p]].commits;
    }
  }
  for (auto& [other, relation] : relations) {
    if (relation.commits == 0) continue;
    relation.history_weight = weights[other];
    relation.weight += weights[other];
  }
}

JsonArray names_json(const std::vector<std::string_view>& names) {
  JsonArray listed;
  for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) listed.push_back(std::string(names[i]));
  return listed;
}

}  // namespace

std::span<const ToolArgument> related_files_arguments() { return kRelatedFilesArguments; }

JsonValue related_files_schema() {
  JsonObject reason{{"type", "object"},
                    {"properties", JsonObject{{"reason", JsonObject{{"type", "string"},
                                                                   {"enum", JsonArray{"test", "declares names it uses",
                                                                                      "uses its names",
                                                                                      "changed together"}}}},
                                              {"names", JsonObject{{"type", "array"},
                                                                   {"items", JsonObject{{"type", "string"}}}}},
                                              {"count", integer_schema()},
                                              {"commits", integer_schema()},
                                              {"weight", JsonObject{{"type", "number"}, {"minimum", 0}}}}},
                    {"required", JsonArray{"reason"}}};
  JsonObject related{{"type", "object"},
                     {"properties", JsonObject{{"path", JsonObject{{"type", "string"}}},
                                               {"reasons", JsonObject{{"type", "array"}, {"items", std::move(reason)}}}}},
                     {"required", JsonArray{"path", "reasons"}}};
  return JsonObject{{"type", "object"},
                    {"properties", JsonObject{{"path", JsonObject{{"type", "string"}}},
                                              {"total", integer_schema()},
                                              {"related", JsonObject{{"type", "array"}, {"items", std::move(related)}}}}},
                    {"required", JsonArray{"path", "total", "related"}}};
}

ToolResult call_related_files(ServerSession& session, const ToolCall& call) {
  auto opened = open_tree(session, call);
  if (auto* refusal = std::get_if<ToolResult>(&opened)) return std::move(*refusal);
  const TreeCall& tree = std::get<TreeCall>(opened);
  const TreeIndex& index = *tree.index;
  auto found = indexed_file(index, text_argument(call, "path").value_or(""));
  if (auto* refusal = std::get_if<ToolResult>(&found)) return std::move(*refusal);
  const std::uint32_t file = std::get<std::uint32_t>(found);

  std::map<std::uint32_t, Relation> relations;
  // What it uses from others: each name it uses that few files declare.
  for (NameId id : index.uses(file).names) {
    const std::vector<std::uint32_t> declarers = index.files_declaring(id);
    if (declarers.empty() || declarers.size() > kMostDeclarers) continue;
    if (std::find(declarers.begin(), declarers.end(), file) != declarers.end()) continue;
    const std::string_view name = *index.declared_name(id);
    for (std::uint32_t other : declarers) {
      Relation& relation = relations[other];
      relation.uses_from.push_back(name);
      relation.weight += 1.0 / static_cast<double>(declarers.size());
    }
  }
  // Who uses what it declares.
  std::set<std::string_view> declared;
  for (const SymbolEntry& symbol : index.symbols(file)) declared.insert(symbol.name);
  for (std::string_view name : declared) {
    const std::vector<std::uint32_t> declarers = index.files_declaring(name_id(name));
    if (declarers.size() > kMostDeclarers) continue;
    for (std::uint32_t user : index.files_using(name)) {
      // A file declaring the name too says it in its own declaration.
      if (user == file || std::find(declarers.begin(), declarers.end(), user) != declarers.end()) continue;
      Relation& relation = relations[user];
      relation.used_by.push_back(name);
      relation.weight += 1.0 / static_cast<double>(declarers.size());
    }
  }
  // What changed with it, when the tree is in a repository.
  if (std::shared_ptr<const ChangeHistory> history = tree_history(session, index)) {
    add_history_partners(index, file, *history, relations);
  }
  // Its tests: test files that use what it declares, or named like it.
  const std::string core = stem_core(index.path(file));
  const bool itself_a_test = is_test_path(index.path(file));
  for (std::uint32_t other = 0; other < index.file_count(); ++other) {
    if (other == file || itself_a_test || !is_test_path(index.path(other))) continue;
    auto at = relations.find(other);
    const bool uses_it = at != relations.end() && !at->second.used_by.empty();
    if (uses_it || (!core.empty() && stem_core(index.path(other)) == core)) relations[other].test = true;
  }

  std::vector<std::pair<std::uint32_t, const Relation*>> ranked;
  for (const auto& [other, relation] : relations) ranked.emplace_back(other, &relation);
  std::stable_sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
    if (a.second->test != b.second->test) return a.second->test;
    if (a.second->weight != b.second->weight) return a.second->weight > b.second->weight;
    if (index.file_rank(a.first) != index.file_rank(b.first)) return index.file_rank(a.first) < index.file_rank(b.first);
    return index.path(a.first) < index.path(b.first);
  });

  JsonObject answer{{"path", index.path(file)}, {"total", std::uint64_t{ranked.size()}}};
  BoundedList list(answer, "related", tree.max_bytes);
  for (const auto& [other, relation] : ranked) {
    JsonArray reasons;
    if (relation->test) reasons.push_back(JsonObject{{"reason", "test"}});
    if (!relation->uses_from.empty()) {
      reasons.push_back(JsonObject{{"reason", "declares names it uses"},
                                   {"names", names_json(relation->uses_from)},
                                   {"count", std::uint64_t{relation->uses_from.size()}}});
    }
    if (!relation->used_by.empty()) {
      reasons.push_back(JsonObject{{"reason", "uses its names"},
                                   {"names", names_json(relation->used_by)},
                                   {"count", std::uint64_t{relation->used_by.size()}}});
    }
    if (relation->commits != 0) {
      // Two decimals: the weight orders partners; its last digits say nothing.
      reasons.push_back(JsonObject{{"reason", "changed together"},
                                   {"commits", relation->commits},
                                   {"weight", std::round(relation->history_weight * 100) / 100}});
    }
    if (!list.add(JsonObject{{"path", index.path(other)}, {"reasons", std::move(reasons)}})) break;
  }
  answer.set("related", list.take());
  return answer_result(std::move(answer));
}

}  // namespace brevlo
