#include "ranking/focus_neighbourhood.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <unordered_map>
#include <utility>

#include "common/paths.h"
#include "ranking/file_priors.h"
#include "ranking/page_rank.h"

namespace brevlo {
namespace {

// Of the focused PageRank's restart, these parts go to the focus files, to
// the files that use what they declare, to mentioned files and the
// declarers of mentioned names, and to every file as without a focus (so
// that what the whole tree uses still counts once the focus's neighbourhood
// is in the map).
constexpr double kFocusRestart = 0.5;
constexpr double kUsersRestart = 0.2;
constexpr double kMentionRestart = 0.2;
constexpr double kSpreadRestart = 0.1;
// A NearFocus prior's part, beside the others: the restart is made to sum
// to 1 afterwards.
constexpr double kNearPriorRestart = 0.2;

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

bool any_set(const std::vector<std::uint8_t>& flags) {
  return std::any_of(flags.begin(), flags.end(), [](std::uint8_t f) { return f != 0; });
}

// Per entry: whether it is the test of a focus file or the file that a
// focus test is about (same subject, one a test and the other not). A test
// and its subject change together more than any two files that share names;
// a subject that more than a few files could be ("index", "mod") links none.
std::vector<std::uint8_t> find_counterparts(const std::vector<FileRecord>& records, std::size_t entries,
                                            const FocusNodes& focus) {
  std::vector<std::uint8_t> counterpart(entries, 0);
  std::vector<FileSubject> focus_subjects;
  for (std::size_t u = 0; u < focus.focus.size(); ++u) {
    if (!focus.focus[u]) continue;
    FileSubject subject = file_subject(records[u].path);
    if (!subject.key.empty()) focus_subjects.push_back(std::move(subject));
  }
  if (focus_subjects.empty()) return counterpart;
  std::vector<FileSubject> subjects(entries);
  std::unordered_map<std::string_view, std::vector<std::uint32_t>> by_key;
  for (std::uint32_t f = 0; f < entries; ++f) {
    if (focus.focus[f]) continue;
    subjects[f] = file_subject(records[f].path);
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

// Per entry: whether it sits beside a focus file and its name starts with
// the same word: `iterate-each-value.ts` beside `iterate-buffered-values.ts`,
// `_fields.py` beside `fields.py`. Files named alike in one directory are
// parts of one thing and change together, whether or not they share a name
// few files declare. A word shorter than three characters, or one that more
// than a few files beside the focus start with (`test_`, `use-`), links none.
std::vector<std::uint8_t> find_namesakes(const std::vector<FileRecord>& records, std::size_t entries,
                                         const FocusNodes& focus) {
  std::vector<std::uint8_t> namesake(entries, 0);
  if (!any_set(focus.focus)) return namesake;
  // The other files by directory and first word.
  std::map<std::pair<std::string_view, std::string_view>, std::vector<std::uint32_t>> by_place;
  for (std::uint32_t f = 0; f < entries; ++f) {
    if (!focus.focus[f]) by_place[{directory_of(records[f].path), first_word(records[f].path)}].push_back(f);
  }
  for (std::size_t u = 0; u < focus.focus.size(); ++u) {
    if (!focus.focus[u]) continue;
    const std::string_view path = records[u].path;
    const std::string_view word = first_word(path);
    if (word.size() <= kShortName) continue;
    const auto at = by_place.find({directory_of(path), word});
    if (at == by_place.end() || static_cast<double>(at->second.size()) > kCommonDeclarers) continue;
    for (std::uint32_t f : at->second) namesake[f] = 1;
  }
  return namesake;
}

// Per entry: whether a program made it (by its weight) and it sits in a
// focus file's directory, among few such files there. A generated parser
// beside the code that drives it changes with that code, whatever names
// they share; a directory of hundreds of generated files links none.
std::vector<std::uint8_t> find_made_beside(const std::vector<FileRecord>& records, std::size_t entries,
                                           const FocusNodes& focus, const std::vector<double>& weights) {
  std::vector<std::uint8_t> made_beside(entries, 0);
  std::map<std::string_view, std::vector<std::uint32_t>> by_directory;
  for (std::size_t u = 0; u < focus.focus.size(); ++u) {
    if (focus.focus[u]) by_directory.try_emplace(directory_of(records[u].path));
  }
  if (by_directory.empty()) return made_beside;
  for (std::uint32_t f = 0; f < entries; ++f) {
    if (focus.focus[f] || hand_written(weights[f])) continue;
    const auto at = by_directory.find(directory_of(records[f].path));
    if (at != by_directory.end()) at->second.push_back(f);
  }
  for (const auto& [directory, made] : by_directory) {
    if (static_cast<double>(made.size()) > kCommonDeclarers) continue;
    for (std::uint32_t f : made) made_beside[f] = 1;
  }
  return made_beside;
}

// Per entry: whether it sits beside a focus file and declares mostly the
// same names: the other locales beside one locale, the other backends beside
// one backend, `bounded.rs` beside `unbounded.rs`. Variants of one thing are
// changed together (a key added to every locale, a method to every backend)
// though no name links them: what they share, each of them declares. Two
// files are variants when they share two names or more, at least half of
// each one's names, one of them neither short nor one the language provides
// (`new` and `fmt` make no variants). A focus file with more than kVariants
// of them beside it has none: that many alike files are more likely made
// from one template than edited together.
constexpr std::size_t kVariants = 64;

std::vector<std::uint8_t> find_variants(const std::vector<FileRecord>& records, std::size_t entries,
                                        const NameGraph& graph, const FocusNodes& focus) {
  std::vector<std::uint8_t> variant(entries, 0);
  std::map<std::string_view, std::vector<std::uint32_t>> by_directory;
  for (std::uint32_t u = 0; u < entries && u < graph.declared.size(); ++u) {
    if (focus.focus[u]) by_directory.try_emplace(directory_of(records[u].path));
  }
  if (by_directory.empty()) return variant;
  for (std::uint32_t f = 0; f < entries && f < graph.declared.size(); ++f) {
    const auto at = by_directory.find(directory_of(records[f].path));
    if (at != by_directory.end()) at->second.push_back(f);
  }
  // An entry declares one name of a text at most, in the order of the
  // texts' ids: two rows meet like sorted lists.
  const auto alike = [&](std::uint32_t u, std::uint32_t f) {
    const std::uint32_t* a = graph.declared.begin(u);
    const std::uint32_t* b = graph.declared.begin(f);
    std::size_t shared = 0;
    bool distinctive = false;
    while (a != graph.declared.end(u) && b != graph.declared.end(f)) {
      if (graph.ids[*a] < graph.ids[*b]) {
        ++a;
      } else if (graph.ids[*b] < graph.ids[*a]) {
        ++b;
      } else {
        ++shared;
        distinctive = distinctive || (!graph.provided[*a] && graph.specificity[*a] >= 1);
        ++a;
        ++b;
      }
    }
    return shared >= 2 && distinctive && 2 * shared >= graph.declared.count(u) &&
           2 * shared >= graph.declared.count(f);
  };
  std::vector<std::uint32_t> found;
  for (const auto& [directory, beside] : by_directory) {
    for (std::uint32_t u : beside) {
      if (!focus.focus[u]) continue;
      found.clear();
      for (std::uint32_t f : beside) {
        if (!focus.focus[f] && alike(u, f)) found.push_back(f);
      }
      if (found.size() > kVariants) continue;
      for (std::uint32_t f : found) variant[f] = 1;
    }
  }
  return variant;
}

}  // namespace

FileSubject file_subject(std::string_view path) {
  const std::string_view name = file_name(path);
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

std::string_view first_word(std::string_view path) {
  std::string_view name = file_name(path);
  while (!name.empty() && name.front() == '_') name.remove_prefix(1);
  std::size_t end = 0;
  for (; end < name.size(); ++end) {
    const char c = name[end];
    if (c == '-' || c == '_' || c == '.') break;
    if (end > 0 && c >= 'A' && c <= 'Z' && name[end - 1] >= 'a' && name[end - 1] <= 'z') break;
  }
  return name.substr(0, end);
}

FocusNodes find_focus(const std::vector<FileRecord>& records, const NameGraph& graph, const Focus& focus) {
  const std::size_t nodes = records.size();
  FocusNodes found;
  found.focus.assign(nodes, 0);
  found.mentioned.assign(nodes, 0);
  found.mentioned_name.assign(graph.ids.size(), 0);
  if (!focus.paths.empty()) {
    std::vector<std::string_view> paths(nodes);
    for (std::size_t u = 0; u < nodes; ++u) paths[u] = records[u].path;
    found.focus = paths_in_focus(paths, focus.paths);
  }
  std::vector<std::string> mention_keys;
  for (const std::string& mention : focus.mentions) {
    const std::uint32_t n = graph.index_of(name_id(mention));
    const std::uint32_t end = n < graph.ids.size() ? graph.text_end(n) : n;
    for (std::uint32_t m = n; m < end; ++m) found.mentioned_name[m] = 1;
    mention_keys.push_back(name_key(mention));
  }
  std::sort(mention_keys.begin(), mention_keys.end());
  for (std::size_t u = 0; u < nodes && !mention_keys.empty(); ++u) {
    const std::string key = name_key(file_stem(records[u].path));
    found.mentioned[u] = !key.empty() && std::binary_search(mention_keys.begin(), mention_keys.end(), key);
  }
  found.any = any_set(found.focus) || any_set(found.mentioned) || any_set(found.mentioned_name);
  return found;
}

FocusNeighbourhood focus_neighbourhood(const std::vector<FileRecord>& records, std::size_t entries,
                                       const NameGraph& graph, const FocusNodes& focus,
                                       const std::vector<double>& weights, const std::vector<FilePrior>& priors) {
  const std::size_t nodes = records.size();
  FocusNeighbourhood around;
  // The names the focus files declare, and the declarers of those they
  // use. Only names that tell a declaration apart link files to the focus:
  // not one of one or two characters, nor one declared in more than a few
  // files (`get`, `render`, `name` would link half the tree).
  // Nor one the language provides: the focus's `x.unwrap()` says nothing of
  // the files that declare an `unwrap` of their own.
  const auto links = [&](std::uint32_t n) {
    return graph.specificity[n] > kShortWeight && !graph.provided[n] &&
           static_cast<double>(graph.text_declarers[n]) <= kCommonDeclarers;
  };
  std::vector<std::uint8_t> declared_by_focus(graph.ids.size(), 0);
  around.near.assign(nodes, 0);
  around.used_by_focus.assign(graph.ids.size(), 0);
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
      around.used_by_focus[*n] = 1;
      for (const std::uint32_t* d = graph.declarers.begin(*n); d != graph.declarers.end(*n); ++d) {
        around.near[*d] = 1;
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
  around.uses_focus.assign(nodes, 0);
  for (std::size_t u = 0; u < nodes; ++u) {
    around.uses_focus[u] = users[u] > 0 ? 1 : 0;
    if (users[u] > 0 || mentioned[u] > 0) around.near[u] = 1;
  }
  around.counterpart = find_counterparts(records, entries, focus);
  const std::vector<std::uint8_t> namesakes = find_namesakes(records, entries, focus);
  around.made_beside = find_made_beside(records, entries, focus, weights);
  around.variant = find_variants(records, entries, graph, focus);
  for (std::size_t f = 0; f < entries; ++f) {
    if (around.counterpart[f] || namesakes[f] || around.made_beside[f] || around.variant[f]) around.near[f] = 1;
  }

  std::vector<double>& restart = around.restart;
  restart.assign(nodes, 0.0);
  add_restart(restart, focus_files, kFocusRestart);
  add_restart(restart, users, kUsersRestart);
  add_restart(restart, mentioned, kMentionRestart);
  add_restart(restart, weights, kSpreadRestart);
  for (const FilePrior& prior : priors) {
    if (prior.kind != FilePrior::Kind::NearFocus || prior.values.size() != nodes) continue;
    for (std::size_t u = 0; u < nodes; ++u) {
      if (prior.values[u] > 0 && !focus.focus[u]) around.near[u] = 1;
    }
    add_restart(restart, prior.values, kNearPriorRestart);
  }
  const double total = std::accumulate(restart.begin(), restart.end(), 0.0);
  for (double& p : restart) p /= total;
  return around;
}

}  // namespace brevlo
