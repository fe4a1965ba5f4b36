#include "ranking/reference_ranking.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numeric>
#include <queue>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/utf8.h"
#include "json/json_string.h"

namespace brevlo {
namespace {

// PageRank's usual damping; a fixed number of rounds, not a convergence
// test, so that every run does the same arithmetic in the same order.
constexpr double kDamping = 0.85;
constexpr int kRounds = 30;

// Weights of code made by a program, against 1 for code written by hand.
constexpr double kGenerated = 1.0 / 32;    // says so, minified, or in a generated or vendored place
constexpr double kBuildOutput = 1.0 / 2;   // dist/ or build/: ranks below its sources, if those are there

// What a declaration nobody uses scores, per unit of its file's rank: such
// declarations come after used ones, those of central files first.
constexpr double kUnusedShare = 1.0 / 64;

// Discounts of a declaration's score for each one already taken from its
// file, from its top-level directory (per its expected part, see
// interleave_by_directory), and under its name. A name already in the map
// tells a reader little more when it shows up again in another file.
constexpr double kFileDiscount = 1.0 / 2;
constexpr double kDirectoryDiscount = 1.0 / 4;
constexpr double kNameDiscount = 4.0;

// A name declared in D files (by authorship, see score_declarations) hands
// the first of its declarations to be taken 1/(1 + log2 D) of its uses, the
// others 1/D: `new`, `len` or `Error` declared in hundreds of files are among
// the names most used, and one of their declarations stands for the name in
// the map, while the rest add little. A name of two declarers keeps half its
// uses for the first, one of 600 a tenth. The first share can be this large
// because a declaration whose name the map already holds waits behind the
// other declarations of its file (see interleave_by_directory): the
// name's declarations in other files never hold those files back.
double first_share(double declarers) { return 1 / (1 + std::log2(std::max(1.0, declarers))); }

// How much a use of a name says about which declaration it means: `e`,
// `t` or `id` are as often a local variable or a parameter as a use of a
// declaration of that name; one starting with '_' is private by convention.
// Names of three characters or more count fully: `map`, `of` (a function
// in rxjs) or `run` are used in code as much as any, and since uses now
// come from code only, a short name's uses are real ones. Names of one or
// two characters never lead a directory either (see
// interleave_by_directory).
constexpr std::size_t kShortName = 2;
constexpr double kOneWeight = 1.0 / 16;
constexpr double kTwoWeight = 1.0 / 4;
constexpr double kShortWeight = kTwoWeight;
constexpr double kPrivateWeight = 1.0 / 2;
// A name declared in more files than this hands each a smaller part of a
// user's rank than its specificity alone gives.
constexpr double kCommonDeclarers = 4;

// A focus restarts the PageRank at the files worked on. Of the restart,
// these parts go to the focus files, to the files that use what they
// declare, to mentioned files and the declarers of mentioned names, and to
// every file as without a focus (so that what the whole tree uses still
// counts once the focus's neighbourhood is in the map).
constexpr double kFocusRestart = 0.5;
constexpr double kUsersRestart = 0.2;
constexpr double kMentionRestart = 0.2;
constexpr double kSpreadRestart = 0.1;
// Mentioned names, and names the focus files use, score this many times
// what their uses give.
constexpr double kMentionBoost = 16;
constexpr double kFocusUseBoost = 16;
// The focus files' own declarations that come first, at most, and their
// signatures: the agent has these files open, so a short outline of them
// says where it is without taking the room of what they use.
constexpr std::size_t kFocusDeclarations = 8;
constexpr std::uint64_t kFocusSignatureBytes = 80;
// Mentioned declarations taken right after them, at most.
constexpr std::size_t kMentionedDeclarations = 16;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // …

constexpr std::string_view kGeneratedDirectories[] = {"generated",   "__generated__", "vendor",       "vendored",
                                                      "third_party", "third-party",   "node_modules", "compiled",
                                                      "bundled"};
constexpr std::string_view kBuildDirectories[] = {"dist", "build"};
constexpr std::string_view kGeneratedNameParts[] = {".min.", ".bundle.", ".generated.", "_generated.", "_pb2.",
                                                    ".pb."};

bool is_one_of(std::string_view word, const auto& list) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

std::string_view top_directory(std::string_view path) {
  const std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Compressed lists: the items of row r are items[start[r] .. start[r + 1]).
struct Rows {
  std::vector<std::size_t> start{0};
  std::vector<std::uint32_t> items;

  std::size_t size() const { return start.size() - 1; }
  const std::uint32_t* begin(std::size_t r) const { return items.data() + start[r]; }
  const std::uint32_t* end(std::size_t r) const { return items.data() + start[r + 1]; }
  std::size_t count(std::size_t r) const { return start[r + 1] - start[r]; }
  void close_row() { start.push_back(items.size()); }
};

// The names declared in the entries and who declares and uses them.
struct NameGraph {
  std::vector<NameId> ids;      // declared names, ascending; a name's index is its place here
  Rows declarers;               // per name: the entries declaring it, ascending
  Rows declared;                // per entry: its names, ascending
  Rows used;                    // per file (entries, then the others): names it uses that another file declares
  std::vector<std::uint8_t> own_use;  // parallel to used.items: the user declares that name too
  std::vector<double> specificity;    // per name: name_specificity of its text
  std::vector<double> weight;         // per name: its part of a user's rank, before sharing
  std::vector<double> out_weight;     // per file: the weights of the names in its `used` row, summed
};

NameGraph build_graph(const std::vector<FileEntry>& files, const std::vector<FileUses>& uses,
                      const std::vector<FileUses>& other_uses) {
  NameGraph graph;
  std::vector<std::pair<NameId, std::uint32_t>> declarations;  // (name, entry)
  std::unordered_map<NameId, std::string_view> texts;
  for (std::uint32_t f = 0; f < files.size(); ++f) {
    for (const SymbolEntry& symbol : files[f].symbols) {
      const NameId id = name_id(symbol.name);
      declarations.emplace_back(id, f);
      texts.try_emplace(id, symbol.name);
    }
  }
  std::sort(declarations.begin(), declarations.end());
  declarations.erase(std::unique(declarations.begin(), declarations.end()), declarations.end());

  std::vector<std::vector<std::uint32_t>> declared_by_file(files.size());
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    if (i == 0 || declarations[i].first != declarations[i - 1].first) {
      if (i != 0) graph.declarers.close_row();
      graph.ids.push_back(declarations[i].first);
    }
    graph.declarers.items.push_back(declarations[i].second);
    declared_by_file[declarations[i].second].push_back(static_cast<std::uint32_t>(graph.ids.size() - 1));
  }
  if (!declarations.empty()) graph.declarers.close_row();
  for (const std::vector<std::uint32_t>& names : declared_by_file) {
    graph.declared.items.insert(graph.declared.items.end(), names.begin(), names.end());
    graph.declared.close_row();
  }

  graph.specificity.resize(graph.ids.size());
  graph.weight.resize(graph.ids.size());
  for (std::size_t n = 0; n < graph.ids.size(); ++n) {
    graph.specificity[n] = name_specificity(texts.at(graph.ids[n]));
    const double declarers = static_cast<double>(graph.declarers.count(n));
    graph.weight[n] = graph.specificity[n] * std::min(1.0, kCommonDeclarers / declarers);
  }

  const std::size_t nodes = uses.size() + other_uses.size();
  graph.out_weight.assign(nodes, 0.0);
  for (std::size_t u = 0; u < nodes; ++u) {
    const std::vector<NameId>& names = u < uses.size() ? uses[u].names : other_uses[u - uses.size()].names;
    // Both lists ascending: one merge finds the declared names this file uses.
    std::size_t d = 0;
    for (NameId name : names) {
      while (d < graph.ids.size() && graph.ids[d] < name) ++d;
      if (d == graph.ids.size()) break;
      if (graph.ids[d] != name) continue;
      const bool declares = u < files.size() && std::binary_search(graph.declarers.begin(d), graph.declarers.end(d),
                                                                    static_cast<std::uint32_t>(u));
      if (declares && graph.declarers.count(d) == 1) continue;  // only its own
      graph.used.items.push_back(static_cast<std::uint32_t>(d));
      graph.own_use.push_back(declares ? 1 : 0);
      graph.out_weight[u] += graph.weight[d];
    }
    graph.used.close_row();
  }
  return graph;
}

// PageRank over the files: each file hands its rank to the names it uses,
// each by its weight, and each name to the other files that declare it.
std::vector<double> file_ranks(const NameGraph& graph, const std::vector<double>& personal) {
  const std::size_t nodes = personal.size();
  const std::size_t names = graph.ids.size();
  std::vector<double> rank = personal;
  std::vector<double> from_others(names);     // rank reaching a name from files that do not declare it
  std::vector<double> from_declarers(names);  // from those that do, per other declarer
  for (int round = 0; round < kRounds; ++round) {
    std::fill(from_others.begin(), from_others.end(), 0.0);
    std::fill(from_declarers.begin(), from_declarers.end(), 0.0);
    double dangling = 0;
    for (std::size_t u = 0; u < nodes; ++u) {
      if (graph.used.count(u) == 0) {
        dangling += rank[u];
        continue;
      }
      const double per_weight = rank[u] / graph.out_weight[u];
      for (std::size_t i = graph.used.start[u]; i < graph.used.start[u + 1]; ++i) {
        const std::uint32_t n = graph.used.items[i];
        const double share = per_weight * graph.weight[n];
        if (graph.own_use[i]) {
          from_declarers[n] += share / static_cast<double>(graph.declarers.count(n) - 1);
        } else {
          from_others[n] += share;
        }
      }
    }
    std::vector<double> next(nodes);
    for (std::size_t u = 0; u < nodes; ++u) next[u] = ((1 - kDamping) + kDamping * dangling) * personal[u];
    for (std::size_t d = 0; d < graph.declared.size(); ++d) {
      const bool uses_any = graph.used.count(d) != 0;
      double inflow = 0;
      for (const std::uint32_t* n = graph.declared.begin(d); n != graph.declared.end(d); ++n) {
        const double declarers = static_cast<double>(graph.declarers.count(*n));
        inflow += from_others[*n] / declarers + from_declarers[*n];
        // Its own part of what it handed to the name went to the others only.
        if (uses_any && declarers > 1 && std::binary_search(graph.used.begin(d), graph.used.end(d), *n)) {
          inflow -= rank[d] / graph.out_weight[d] * graph.weight[*n] / (declarers - 1);
        }
      }
      next[d] += kDamping * inflow;
    }
    rank = std::move(next);
  }
  return rank;
}

// One declaration waiting to be taken.
struct Candidate {
  double key;
  std::uint32_t file;
  std::uint32_t position;  // in its file's sorted order
};

// The focus as nodes of the graph (entries, then the files that declared
// nothing).
struct FocusNodes {
  std::vector<std::uint8_t> focus;      // per node: a file worked on
  std::vector<std::uint8_t> mentioned;  // per node: its file's name is mentioned
  std::vector<std::uint8_t> mentioned_name;  // per name of the graph: mentioned
  bool any = false;                     // a focus or a mention found anything
};

// What a file's name says, for matching mentions: its last component before
// the first '.', lower-case, without '_' and '-', so that "reference_ranking.cc"
// matches "ReferenceRanking" and "reference-ranking".
std::string name_key(std::string_view text) {
  std::string key;
  for (char c : text) {
    if (c == '_' || c == '-') continue;
    key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return key;
}

// What a file is about, with the marks of a test file taken off, and
// whether it had one: "element-at.spec.ts", "test_models.py" and
// "parser_test.go" are tests of "elementat", "models" and "parser".
struct FileSubject {
  std::string key;
  bool test = false;
};

FileSubject file_subject(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.find('.');
  std::string_view stem = name.substr(0, dot);
  const std::string_view rest = dot == std::string_view::npos ? std::string_view() : name.substr(dot);
  bool test = rest.starts_with(".spec.") || rest.starts_with(".test.");
  for (std::string_view prefix : {"test_", "test-"}) {
    if (stem.size() > prefix.size() && stem.starts_with(prefix)) {
      stem.remove_prefix(prefix.size());
      test = true;
    }
  }
  for (std::string_view suffix : {"_test", "-test", "_spec", "-spec", "_tests"}) {
    if (stem.size() > suffix.size() && stem.ends_with(suffix)) {
      stem.remove_suffix(suffix.size());
      test = true;
    }
  }
  return FileSubject{name_key(stem), test};
}

std::string_view file_stem(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name.substr(0, name.find('.'));
}

bool at_or_below(std::string_view directory, std::string_view path) {
  if (directory.empty()) return true;
  return path.starts_with(directory) && (path.size() == directory.size() || path[directory.size()] == '/');
}

FocusNodes find_focus(const std::vector<FileEntry>& files, const std::vector<std::string>& other_paths,
                      const NameGraph& graph, const Focus& focus) {
  const std::size_t nodes = files.size() + other_paths.size();
  const auto path_of = [&](std::size_t u) -> std::string_view {
    return u < files.size() ? std::string_view(files[u].path) : std::string_view(other_paths[u - files.size()]);
  };
  FocusNodes found;
  found.focus.assign(nodes, 0);
  found.mentioned.assign(nodes, 0);
  found.mentioned_name.assign(graph.ids.size(), 0);
  for (const std::string& given : focus.paths) {
    // A path that holds no mapped file (one the walk leaves out, or a
    // directory of those) focuses on the nearest directory above it that
    // holds some.
    std::string_view path = given;
    for (;;) {
      bool matched = false;
      for (std::size_t u = 0; u < nodes; ++u) {
        if (!at_or_below(path, path_of(u))) continue;
        found.focus[u] = 1;
        matched = true;
      }
      if (matched || path.empty()) break;
      const std::size_t slash = path.rfind('/');
      path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
    }
  }
  std::vector<std::string> mention_keys;
  for (const std::string& mention : focus.mentions) {
    const NameId id = name_id(mention);
    const auto at = std::lower_bound(graph.ids.begin(), graph.ids.end(), id);
    if (at != graph.ids.end() && *at == id) found.mentioned_name[at - graph.ids.begin()] = 1;
    mention_keys.push_back(name_key(mention));
  }
  std::sort(mention_keys.begin(), mention_keys.end());
  for (std::size_t u = 0; u < nodes && !mention_keys.empty(); ++u) {
    const std::string key = name_key(file_stem(path_of(u)));
    found.mentioned[u] = !key.empty() && std::binary_search(mention_keys.begin(), mention_keys.end(), key);
  }
  found.any = std::any_of(found.focus.begin(), found.focus.end(), [](std::uint8_t f) { return f != 0; }) ||
              std::any_of(found.mentioned.begin(), found.mentioned.end(), [](std::uint8_t m) { return m != 0; }) ||
              std::any_of(found.mentioned_name.begin(), found.mentioned_name.end(),
                          [](std::uint8_t m) { return m != 0; });
  return found;
}

// How much each file counts: its authorship weight and its PageRank, both per
// node of the graph (entries, then the files that declared nothing).
struct FileRanks {
  std::vector<double> authorship;
  std::vector<double> rank;  // 1 on average
  // With a focus: the ranks of the PageRank that restarts at it, which
  // order the files near it; per node, whether it uses a name that a focus
  // file declares, declares a name that one uses, is mentioned, or is a
  // focus file's test, subject or namesake (see find_namesakes); per name,
  // whether a focus file uses it. Empty without a focus.
  std::vector<double> focus_rank;
  std::vector<std::uint8_t> near_focus;
  std::vector<std::uint8_t> used_by_focus;
  // Per entry: the test of a focus file, or the file a focus test is about.
  std::vector<std::uint8_t> counterpart;
};

// Adds `part` to `personal`, shared among the nodes in proportion to
// `amounts`; nothing when they are all zero.
void add_restart(std::vector<double>& personal, const std::vector<double>& amounts, double part) {
  const double total = std::accumulate(amounts.begin(), amounts.end(), 0.0);
  if (total <= 0) return;
  for (std::size_t u = 0; u < personal.size(); ++u) personal[u] += part * amounts[u] / total;
}

// Per entry: whether it is the test of a focus file or the file that a
// focus test is about (same subject, one a test and the other not). A test
// and its subject change together more than any two files that share names;
// a subject that more than a few files could be ("index", "mod") links none.
std::vector<std::uint8_t> find_counterparts(const std::vector<FileEntry>& files,
                                            const std::vector<std::string>& other_paths, const FocusNodes& focus) {
  std::vector<std::uint8_t> counterpart(files.size(), 0);
  std::vector<FileSubject> focus_subjects;
  for (std::size_t u = 0; u < focus.focus.size(); ++u) {
    if (!focus.focus[u]) continue;
    FileSubject subject = file_subject(u < files.size() ? std::string_view(files[u].path)
                                                        : std::string_view(other_paths[u - files.size()]));
    if (!subject.key.empty()) focus_subjects.push_back(std::move(subject));
  }
  if (focus_subjects.empty()) return counterpart;
  std::vector<FileSubject> subjects(files.size());
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_key;
  for (std::uint32_t f = 0; f < files.size(); ++f) {
    if (focus.focus[f]) continue;
    subjects[f] = file_subject(files[f].path);
    if (!subjects[f].key.empty()) by_key[subjects[f].key].push_back(f);
  }
  for (const FileSubject& wanted : focus_subjects) {
    const auto at = by_key.find(wanted.key);
    if (at == by_key.end()) continue;
    std::vector<std::uint32_t> found;
    for (std::uint32_t f : at->second) {
      if (subjects[f].test != wanted.test) found.push_back(f);
    }
    if (static_cast<double>(found.size()) > kCommonDeclarers) continue;
    for (std::uint32_t f : found) counterpart[f] = 1;
  }
  return counterpart;
}

// The first word of a file's name, '_' in front left out: "iterate" of
// "iterate-each-value.ts", "model" of "_model_construction.py" and of
// "modelFields.ts"; words end at '-', '_', '.' and where a capital follows a
// small letter.
std::string_view first_word(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  while (!name.empty() && name.front() == '_') name.remove_prefix(1);
  std::size_t end = 0;
  for (; end < name.size(); ++end) {
    const char c = name[end];
    if (c == '-' || c == '_' || c == '.') break;
    if (end > 0 && c >= 'A' && c <= 'Z' && name[end - 1] >= 'a' && name[end - 1] <= 'z') break;
  }
  return name.substr(0, end);
}

std::string_view parent_directory(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// Per entry: whether it sits beside a focus file and its name starts with
// the same word: `iterate-each-value.ts` beside `iterate-buffered-values.ts`,
// `_fields.py` beside `fields.py`. Files named alike in one directory are
// parts of one thing and change together, whether or not they share a name
// few files declare. A word shorter than three characters, or one that more
// than a few files beside the focus start with (`test_`, `use-`), links none.
std::vector<std::uint8_t> find_namesakes(const std::vector<FileEntry>& files,
                                         const std::vector<std::string>& other_paths, const FocusNodes& focus) {
  std::vector<std::uint8_t> namesake(files.size(), 0);
  if (std::none_of(focus.focus.begin(), focus.focus.end(), [](std::uint8_t f) { return f != 0; })) return namesake;
  // The other files by directory and first word.
  std::map<std::pair<std::string_view, std::string_view>, std::vector<std::uint32_t>> by_place;
  for (std::uint32_t f = 0; f < files.size(); ++f) {
    if (!focus.focus[f]) by_place[{parent_directory(files[f].path), first_word(files[f].path)}].push_back(f);
  }
  for (std::size_t u = 0; u < focus.focus.size(); ++u) {
    if (!focus.focus[u]) continue;
    const std::string_view path =
        u < files.size() ? std::string_view(files[u].path) : std::string_view(other_paths[u - files.size()]);
    const std::string_view word = first_word(path);
    if (word.size() <= kShortName) continue;
    const auto at = by_place.find({parent_directory(path), word});
    if (at == by_place.end() || static_cast<double>(at->second.size()) > kCommonDeclarers) continue;
    for (std::uint32_t f : at->second) namesake[f] = 1;
  }
  return namesake;
}

FileRanks rank_files(const std::vector<FileEntry>& files, const std::vector<FileUses>& uses,
                     const std::vector<FileUses>& other_uses, const std::vector<std::string>& other_paths,
                     const NameGraph& graph, const FocusNodes& focus) {
  FileRanks ranks;
  const std::size_t nodes = uses.size() + other_uses.size();
  std::vector<double>& authorship = ranks.authorship;
  authorship.resize(nodes);
  for (std::size_t u = 0; u < nodes; ++u) {
    authorship[u] = u < files.size() ? authorship_weight(files[u].path, uses[u])
                                     : authorship_weight(std::string_view(), other_uses[u - files.size()]);
  }
  // The whole tree's ranks order everything but the files near a focus:
  // past its neighbourhood, a focused map goes on as the unfocused one.
  std::vector<double> personal(nodes, 0.0);
  add_restart(personal, authorship, 1);
  ranks.rank = file_ranks(graph, personal);
  for (double& r : ranks.rank) r *= static_cast<double>(nodes);  // 1 on average
  if (focus.any) {
    std::fill(personal.begin(), personal.end(), 0.0);
    // The names the focus files declare, and the declarers of those they
    // use. Only names that tell a declaration apart link files to the
    // focus: not one of one or two characters, nor one declared in more
    // than a few files (`get`, `render`, `name` would link half the tree).
    const auto links = [&](std::uint32_t n) {
      return graph.specificity[n] > kShortWeight &&
             static_cast<double>(graph.declarers.count(n)) <= kCommonDeclarers;
    };
    std::vector<std::uint8_t> declared_by_focus(graph.ids.size(), 0);
    ranks.near_focus.assign(nodes, 0);
    ranks.used_by_focus.assign(graph.ids.size(), 0);
    std::vector<double> focus_files(nodes, 0.0);
    std::vector<double> mentioned(nodes, 0.0);
    for (std::size_t u = 0; u < nodes; ++u) {
      if (focus.mentioned[u]) mentioned[u] = 1;
      if (!focus.focus[u]) continue;
      focus_files[u] = 1;
      if (u < graph.declared.size()) {
        for (const std::uint32_t* n = graph.declared.begin(u); n != graph.declared.end(u); ++n) {
          if (links(*n)) declared_by_focus[*n] = 1;
        }
      }
      for (const std::uint32_t* n = graph.used.begin(u); n != graph.used.end(u); ++n) {
        if (!links(*n)) continue;
        ranks.used_by_focus[*n] = 1;
        for (const std::uint32_t* d = graph.declarers.begin(*n); d != graph.declarers.end(*n); ++d) {
          ranks.near_focus[*d] = 1;
        }
      }
    }
    for (std::size_t n = 0; n < graph.ids.size(); ++n) {
      if (!focus.mentioned_name[n]) continue;
      for (const std::uint32_t* d = graph.declarers.begin(n); d != graph.declarers.end(n); ++d) mentioned[*d] = 1;
    }
    // Users of what the focus declares, by the weights of the names they use.
    std::vector<double> users(nodes, 0.0);
    for (std::size_t u = 0; u < nodes; ++u) {
      if (focus.focus[u]) continue;
      for (const std::uint32_t* n = graph.used.begin(u); n != graph.used.end(u); ++n) {
        if (declared_by_focus[*n]) users[u] += graph.weight[*n];
      }
    }
    for (std::size_t u = 0; u < nodes; ++u) {
      if (users[u] > 0 || mentioned[u] > 0) ranks.near_focus[u] = 1;
    }
    ranks.counterpart = find_counterparts(files, other_paths, focus);
    const std::vector<std::uint8_t> namesakes = find_namesakes(files, other_paths, focus);
    for (std::size_t f = 0; f < files.size(); ++f) {
      if (ranks.counterpart[f] || namesakes[f]) ranks.near_focus[f] = 1;
    }
    add_restart(personal, focus_files, kFocusRestart);
    add_restart(personal, users, kUsersRestart);
    add_restart(personal, mentioned, kMentionRestart);
    add_restart(personal, authorship, kSpreadRestart);
    const double total = std::accumulate(personal.begin(), personal.end(), 0.0);
    for (double& p : personal) p /= total;
    ranks.focus_rank = file_ranks(graph, personal);
  }
  return ranks;
}

// Every declaration's score, and each file's declarations by score.
struct DeclarationScores {
  std::vector<std::vector<double>> scores;           // per file, in its symbol order
  // Per file: its symbols, mentioned names first, then those longer than
  // kShortName; each group best first, then by name and line.
  std::vector<std::vector<std::uint32_t>> sorted;
  std::vector<std::vector<std::uint32_t>> name_index;  // per file, per symbol: the name's index in the graph
  // Per name: what its declarations' scores are multiplied by once one of
  // them is taken (its declarers' share beyond the first, see first_share).
  std::vector<double> repeat_share;
};

// A declaration scores by the rank of the other files that use its name,
// that name's share of which goes to its declarers by authorship, times how
// specific the name is.
DeclarationScores score_declarations(const std::vector<FileEntry>& files, const NameGraph& graph,
                                     const FileRanks& ranks, const FocusNodes& focus) {
  const std::vector<double>& authorship = ranks.authorship;
  const std::vector<double>& rank = ranks.rank;
  const std::size_t nodes = rank.size();
  // What the files that use a name hold of rank, all together, each file
  // by the square root of its rank: a central file's use says more than a
  // peripheral one's, but a name used in a hundred files says more than one
  // used by a few central ones. Rank alone gathers on the few files most
  // used, and the names only they use would crowd out the names every file
  // uses.
  std::vector<double> user_weight(nodes);
  for (std::size_t u = 0; u < nodes; ++u) user_weight[u] = std::sqrt(rank[u]);
  std::vector<double> users_rank(graph.ids.size(), 0.0);
  for (std::size_t u = 0; u < nodes; ++u) {
    for (const std::uint32_t* n = graph.used.begin(u); n != graph.used.end(u); ++n) users_rank[*n] += user_weight[u];
  }

  // A name's uses are shared among the files declaring it by their
  // authorship: a common word that a hand-written module declares beside a
  // few bundles of third-party code is most likely used for the module's.
  std::vector<double> declarers_authorship(graph.ids.size(), 0.0);
  for (std::size_t n = 0; n < graph.ids.size(); ++n) {
    for (const std::uint32_t* f = graph.declarers.begin(n); f != graph.declarers.end(n); ++f) {
      declarers_authorship[n] += authorship[*f];
    }
  }

  // Each file's symbols by score, best first, then name and line.
  DeclarationScores result;
  std::vector<std::vector<double>>& scores = result.scores;
  std::vector<std::vector<std::uint32_t>>& sorted = result.sorted;
  std::vector<std::vector<std::uint32_t>>& name_index = result.name_index;
  scores.resize(files.size());
  sorted.resize(files.size());
  name_index.resize(files.size());
  result.repeat_share.resize(graph.ids.size());
  for (std::size_t n = 0; n < graph.ids.size(); ++n) {
    // Never above 1: keys only fall as declarations are taken.
    result.repeat_share[n] = std::min(1.0, 1 / (declarers_authorship[n] * first_share(declarers_authorship[n])));
  }
  std::vector<std::uint32_t> repeats;
  std::unordered_set<std::uint32_t> seen;
  for (std::uint32_t f = 0; f < files.size(); ++f) {
    const std::vector<SymbolEntry>& symbols = files[f].symbols;
    for (const SymbolEntry& symbol : symbols) {
      const NameId id = name_id(symbol.name);
      const auto n = static_cast<std::uint32_t>(std::lower_bound(graph.ids.begin(), graph.ids.end(), id) -
                                                graph.ids.begin());
      double used_by = users_rank[n];
      if (std::binary_search(graph.used.begin(f), graph.used.end(f), n)) used_by -= user_weight[f];
      used_by *= authorship[f] * first_share(declarers_authorship[n]) * graph.specificity[n];
      if (focus.any && focus.mentioned_name[n]) used_by *= kMentionBoost;
      // What the focus uses leads its declarer's list.
      if (focus.any && ranks.used_by_focus[n]) used_by *= kFocusUseBoost;
      scores[f].push_back(authorship[f] * (std::max(used_by, 0.0) + kUnusedShare * rank[f]));
      name_index[f].push_back(n);
    }
    sorted[f].resize(symbols.size());
    std::iota(sorted[f].begin(), sorted[f].end(), 0);
    const auto tier = [&](std::uint32_t s) {
      if (focus.any && focus.mentioned_name[name_index[f][s]]) return 0;
      return symbols[s].name.size() > kShortName ? 1 : 2;
    };
    std::stable_sort(sorted[f].begin(), sorted[f].end(), [&](std::uint32_t a, std::uint32_t b) {
      if (tier(a) != tier(b)) return tier(a) < tier(b);
      if (scores[f][a] != scores[f][b]) return scores[f][a] > scores[f][b];
      if (symbols[a].name != symbols[b].name) return symbols[a].name < symbols[b].name;
      return symbols[a].line < symbols[b].line;
    });
    // A name the file declares again (overloads, a class's constructors)
    // comes after all its other names: the first already shows the name.
    repeats.clear();
    seen.clear();
    std::size_t kept = 0;
    for (std::uint32_t s : sorted[f]) {
      if (seen.insert(name_index[f][s]).second) {
        sorted[f][kept++] = s;
      } else {
        repeats.push_back(s);
      }
    }
    std::copy(repeats.begin(), repeats.end(), sorted[f].begin() + static_cast<std::ptrdiff_t>(kept));
  }

  return result;
}

// The order: first the best declaration of each top-level directory that
// holds code written by hand, directories by rank; then the best left
// anywhere, discounted by what was already taken from its file, its
// directory and under its name; code made by a program after all the rest.
SymbolOrder interleave_by_directory(const std::vector<FileEntry>& files, const NameGraph& graph,
                                    const FileRanks& ranks, DeclarationScores& declarations,
                                    const FocusNodes& focus) {
  const std::vector<double>& authorship = ranks.authorship;
  const std::vector<double>& rank = ranks.rank;
  const std::vector<std::vector<double>>& scores = declarations.scores;
  std::vector<std::vector<std::uint32_t>>& sorted = declarations.sorted;
  const std::vector<std::vector<std::uint32_t>>& name_index = declarations.name_index;
  // Top-level directories, numbered in file order; files at the root are
  // one more, named "".
  std::vector<std::uint32_t> directory_of(files.size());
  std::vector<std::string_view> directory_names;
  {
    std::unordered_map<std::string_view, std::uint32_t> numbers;
    for (std::size_t f = 0; f < files.size(); ++f) {
      const auto [at, added] =
          numbers.try_emplace(top_directory(files[f].path), static_cast<std::uint32_t>(numbers.size()));
      if (added) directory_names.push_back(at->first);
      directory_of[f] = at->second;
    }
  }
  const std::size_t directories = directory_names.size();

  // Code made by a program is not what an agent reads or edits: its
  // declarations come after all those written by hand. A weight alone cannot
  // hold them back, since a bundle of third-party code declares common words
  // ("for", "catch", "node") that nearly every file uses.
  std::vector<std::uint8_t> hand_written(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) hand_written[f] = authorship[f] > kGenerated ? 1 : 0;

  std::vector<std::uint32_t> taken_from_file(files.size(), 0);
  std::vector<std::uint32_t> taken_from_directory(directories, 0);
  std::vector<std::uint32_t> taken_under_name(graph.ids.size(), 0);
  // A file's candidate is keyed without its directory's discount, which all
  // files of a directory share: taking from a directory then changes the key
  // of the directory alone, not of each of its files.
  const auto file_key = [&](std::uint32_t f, std::uint32_t position) {
    const std::uint32_t s = sorted[f][position];
    const std::uint32_t n = name_index[f][s];
    const double key =
        scores[f][s] / (1 + kFileDiscount * taken_from_file[f]) / (1 + kNameDiscount * taken_under_name[n]);
    return taken_under_name[n] == 0 ? key : key * declarations.repeat_share[n];
  };
  // A directory is discounted by what it gave against its expected part:
  // one directory's worth where they hold the rank evenly, more for one
  // that holds more of it. A tree whose code sits mostly in one directory
  // beside a few small ones does not fill its map with the small ones.
  std::vector<double> directory_rank(directories, 0.0);
  for (std::size_t f = 0; f < files.size(); ++f) directory_rank[directory_of[f]] += rank[f];
  const double total_rank = std::accumulate(directory_rank.begin(), directory_rank.end(), 0.0);
  std::vector<double> expected_part(directories, 1.0);
  for (std::size_t d = 0; d < directories && total_rank > 0; ++d) {
    expected_part[d] = std::max(1.0, directory_rank[d] / total_rank * static_cast<double>(directories));
  }
  const auto directory_factor = [&](std::uint32_t d) {
    return 1 / (1 + kDirectoryDiscount * taken_from_directory[d] / expected_part[d]);
  };
  // Hand-written code first, then the best key; equal keys by path, name,
  // line, then file.
  const auto worse = [&](const Candidate& a, const Candidate& b) {
    if (hand_written[a.file] != hand_written[b.file]) return hand_written[a.file] < hand_written[b.file];
    if (a.key != b.key) return a.key < b.key;
    const FileEntry& fa = files[a.file];
    const FileEntry& fb = files[b.file];
    if (fa.path != fb.path) return fa.path > fb.path;
    const SymbolEntry& sa = fa.symbols[sorted[a.file][a.position]];
    const SymbolEntry& sb = fb.symbols[sorted[b.file][b.position]];
    if (sa.name != sb.name) return sa.name > sb.name;
    if (sa.line != sb.line) return sa.line > sb.line;
    return a.file > b.file;
  };
  SymbolOrder order;
  order.reserve(std::accumulate(sorted.begin(), sorted.end(), std::size_t{0},
                                [](std::size_t sum, const auto& list) { return sum + list.size(); }));

  // With a focus, what the task needs comes before the tree's best: the
  // focus files' outline, the mentioned declarations, then one declaration
  // of each file near the focus. Files are then picked up where these left
  // them.
  std::vector<std::uint32_t> next(files.size(), 0);
  const auto take_next = [&](std::uint32_t f) {
    const std::uint32_t s = sorted[f][next[f]++];
    order.push_back(SymbolRef{f, s});
    ++taken_from_file[f];
    ++taken_from_directory[directory_of[f]];
    ++taken_under_name[name_index[f][s]];
  };
  const auto by_rank_then_path = [&](std::uint32_t a, std::uint32_t b) {
    if (focus.any && ranks.counterpart[a] != ranks.counterpart[b]) return ranks.counterpart[a] > ranks.counterpart[b];
    const std::vector<double>& by = ranks.focus_rank;
    if (by[a] != by[b]) return by[a] > by[b];
    return files[a].path < files[b].path;
  };
  if (focus.any) {
    std::vector<std::uint32_t> focus_files;
    std::vector<std::uint32_t> near_files;
    for (std::uint32_t f = 0; f < files.size(); ++f) {
      if (sorted[f].empty()) continue;
      if (focus.focus[f]) {
        focus_files.push_back(f);
      } else if (ranks.near_focus[f] && hand_written[f]) {
        near_files.push_back(f);
      }
    }
    std::sort(focus_files.begin(), focus_files.end(), by_rank_then_path);
    std::sort(near_files.begin(), near_files.end(), by_rank_then_path);
    // The focus files' best declarations, a round at a time.
    std::size_t outlined = 0;
    for (bool more = true; more && outlined < kFocusDeclarations;) {
      more = false;
      for (std::uint32_t f : focus_files) {
        if (outlined == kFocusDeclarations || next[f] == sorted[f].size()) continue;
        take_next(f);
        ++outlined;
        more = true;
      }
    }
    // Mentioned declarations lead their files' lists: the best of them.
    std::vector<Candidate> mentioned;
    for (std::uint32_t f = 0; f < files.size(); ++f) {
      if (!hand_written[f]) continue;
      for (std::uint32_t position = next[f]; position < sorted[f].size(); ++position) {
        const std::uint32_t s = sorted[f][position];
        if (!focus.mentioned_name[name_index[f][s]]) break;
        mentioned.push_back(Candidate{scores[f][s], f, position});
      }
    }
    std::sort(mentioned.begin(), mentioned.end(), [&](const Candidate& a, const Candidate& b) {
      if (a.key != b.key) return a.key > b.key;
      if (a.file != b.file) return files[a.file].path < files[b.file].path;
      return a.position < b.position;
    });
    if (mentioned.size() > kMentionedDeclarations) mentioned.resize(kMentionedDeclarations);
    // Taken in each file's own order, so that what is left of a file is
    // still the rest of its list.
    std::sort(mentioned.begin(), mentioned.end(), [&](const Candidate& a, const Candidate& b) {
      if (a.key != b.key) return a.key > b.key;
      return a.position < b.position;
    });
    for (const Candidate& candidate : mentioned) {
      if (next[candidate.file] == candidate.position) take_next(candidate.file);
    }
    // One declaration of each file near the focus, by rank.
    for (std::uint32_t f : near_files) {
      if (next[f] < sorted[f].size()) take_next(f);
    }
  }

  // A declaration whose name the map already holds (from another file, or
  // taken above) says little more: it waits behind the rest of its file's
  // declarations of its tier (see score_declarations), which are not held
  // back by it. Moved to the end of its file's list, it comes up again once
  // the declarations after it are taken.
  const auto tier = [&](std::uint32_t f, std::uint32_t s) {
    if (focus.any && focus.mentioned_name[name_index[f][s]]) return 0;
    return files[f].symbols[s].name.size() > kShortName ? 1 : 2;
  };
  std::vector<std::uint32_t> waiting(files.size(), 0);  // per file: how many were moved to its list's end
  const auto head_key = [&](std::uint32_t f, std::uint32_t position) {
    std::vector<std::uint32_t>& list = sorted[f];
    while (taken_under_name[name_index[f][list[position]]] != 0 && position + 1 + waiting[f] < list.size() &&
           tier(f, list[position]) == tier(f, list[position + 1])) {
      std::rotate(list.begin() + position, list.begin() + position + 1, list.end());
      ++waiting[f];
    }
    return file_key(f, position);
  };

  using Queue = std::priority_queue<Candidate, std::vector<Candidate>, decltype(worse)>;
  std::vector<Queue> in_directory(directories, Queue(worse));
  for (std::uint32_t f = 0; f < files.size(); ++f) {
    if (next[f] < sorted[f].size()) in_directory[directory_of[f]].push(Candidate{head_key(f, next[f]), f, next[f]});
  }

  // Keys only fall as declarations are taken, so a stored key bounds the
  // fresh one: the first candidate found fresh on top of a directory's queue
  // is its best. (A declaration moved to its list's end hands its place to
  // one of the same tier, which scores no more.)
  const auto refresh = [&](Queue& queue) {
    for (;;) {
      Candidate top = queue.top();
      const double fresh = head_key(top.file, top.position);
      if (fresh == top.key) return;
      queue.pop();
      top.key = fresh;
      queue.push(top);
    }
  };
  const auto take_top = [&](std::uint32_t d) {
    Queue& queue = in_directory[d];
    const Candidate top = queue.top();
    queue.pop();
    const std::uint32_t s = sorted[top.file][top.position];
    order.push_back(SymbolRef{top.file, s});
    ++taken_from_file[top.file];
    ++taken_from_directory[d];
    ++taken_under_name[name_index[top.file][s]];
    if (top.position + 1 < sorted[top.file].size()) {
      queue.push(Candidate{head_key(top.file, top.position + 1), top.file, top.position + 1});
    }
  };

  // Breadth first: every top-level directory that holds code written by
  // hand gives its best declaration before any gives a second, the
  // directories taken by the rank of their files together, so that a map
  // with room for them shows the whole tree and not only its largest parts.
  std::vector<std::uint32_t> by_rank(directories);
  std::iota(by_rank.begin(), by_rank.end(), 0);
  std::sort(by_rank.begin(), by_rank.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (directory_rank[a] != directory_rank[b]) return directory_rank[a] > directory_rank[b];
    return directory_names[a] < directory_names[b];
  });
  // A directory's first is never a name of one or two characters while it
  // holds a longer one: such a head means its file has no longer name left.
  std::vector<Candidate> short_heads;
  for (std::uint32_t d : by_rank) {
    Queue& queue = in_directory[d];
    while (!queue.empty()) {
      refresh(queue);
      const Candidate top = queue.top();
      if (files[top.file].symbols[sorted[top.file][top.position]].name.size() > kShortName) break;
      short_heads.push_back(top);
      queue.pop();
    }
    if (queue.empty() && !short_heads.empty()) {
      queue.push(short_heads.front());
      short_heads.erase(short_heads.begin());
    }
    if (!queue.empty() && hand_written[queue.top().file]) take_top(d);
    for (const Candidate& head : short_heads) queue.push(head);
    short_heads.clear();
  }

  // Then the best declaration left anywhere: one candidate per directory,
  // its best with the directory's discount.
  Queue best_of_directories(worse);
  const auto offer_directory = [&](std::uint32_t d) {
    if (in_directory[d].empty()) return;
    Candidate best = in_directory[d].top();
    best.key *= directory_factor(d);
    best_of_directories.push(best);
  };
  for (std::uint32_t d = 0; d < directories; ++d) offer_directory(d);
  while (!best_of_directories.empty()) {
    const Candidate offered = best_of_directories.top();
    best_of_directories.pop();
    const std::uint32_t d = directory_of[offered.file];
    refresh(in_directory[d]);
    const Candidate top = in_directory[d].top();
    if (top.file != offered.file || top.position != offered.position ||
        top.key * directory_factor(d) != offered.key) {
      offer_directory(d);
      continue;
    }
    take_top(d);
    offer_directory(d);
  }
  return order;
}

}  // namespace

std::string shortened_signature(std::string_view signature, std::uint64_t max_bytes) {
  if (json_string_size(signature) - 2 <= max_bytes) return std::string(signature);
  const std::uint64_t room = max_bytes < kEllipsis.size() ? 0 : max_bytes - kEllipsis.size();
  std::uint64_t used = 0;
  std::size_t end = 0;
  while (end < signature.size()) {
    const std::size_t length = utf8_sequence_length(static_cast<unsigned char>(signature[end]));
    const std::uint64_t bytes = json_string_size(signature.substr(end, length)) - 2;
    if (used + bytes > room) break;
    used += bytes;
    end += length;
  }
  std::string shortened(signature.substr(0, end));
  shortened.append(kEllipsis);
  return shortened;
}

double authorship_weight(std::string_view path, const FileUses& uses) {
  if (uses.generated || uses.minified) return kGenerated;
  double weight = 1;
  std::size_t start = 0;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', start)) {
    const std::string_view directory = path.substr(start, slash - start);
    if (is_one_of(directory, kGeneratedDirectories)) return kGenerated;
    if (is_one_of(directory, kBuildDirectories)) weight = kBuildOutput;
    start = slash + 1;
  }
  const std::string_view name = path.substr(start);
  for (std::string_view part : kGeneratedNameParts) {
    if (name.find(part) != std::string_view::npos) return kGenerated;
  }
  return weight;
}

double name_specificity(std::string_view name) {
  double weight = name.size() == 1 ? kOneWeight : name.size() == 2 ? kTwoWeight : 1;
  if (name.front() == '_') weight *= kPrivateWeight;
  return weight;
}

SymbolOrder rank_by_references(std::vector<FileEntry>& files, const std::vector<FileUses>& uses,
                               const std::vector<FileUses>& other_uses, const std::vector<std::string>& other_paths,
                               const Focus& focus) {
  const NameGraph graph = build_graph(files, uses, other_uses);
  const FocusNodes focus_nodes = find_focus(files, other_paths, graph, focus);
  const FileRanks ranks = rank_files(files, uses, other_uses, other_paths, graph, focus_nodes);
  DeclarationScores declarations = score_declarations(files, graph, ranks, focus_nodes);
  SymbolOrder order = interleave_by_directory(files, graph, ranks, declarations, focus_nodes);
  // Ranking never looks at signatures; the map shows them shortened, those
  // of the focus files the most.
  for (std::size_t f = 0; f < files.size(); ++f) {
    const std::uint64_t max_bytes = focus_nodes.focus[f] ? kFocusSignatureBytes : kMaxSignatureBytes;
    for (SymbolEntry& symbol : files[f].symbols) {
      if (symbol.signature) *symbol.signature = shortened_signature(*symbol.signature, max_bytes);
    }
  }
  return order;
}

}  // namespace brevlo
