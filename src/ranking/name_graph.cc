#include "ranking/name_graph.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "common/paths.h"

namespace brevlo {

// `e`, `t` or `id` are as often a local variable or a parameter as a use of
// a declaration of that name; one starting with '_' is private by convention.
// Names of three characters or more count fully: `map`, `of` (a function in
// rxjs) or `run` are used in code as much as any, and since uses come from
// code only, a short name's uses are real ones.
constexpr double kOneWeight = 1.0 / 16;
constexpr double kTwoWeight = kShortWeight;
constexpr double kPrivateWeight = 1.0 / 2;

double name_specificity(std::string_view name) {
  double weight = name.size() == 1 ? kOneWeight : name.size() == 2 ? kTwoWeight : 1;
  if (name.front() == '_') weight *= kPrivateWeight;
  return weight;
}

bool Rows::holds(std::size_t r, std::uint32_t item) const { return std::binary_search(begin(r), end(r), item); }

std::uint32_t NameGraph::index_of(NameId id) const {
  const auto at = std::lower_bound(ids.begin(), ids.end(), id);
  if (at == ids.end() || *at != id) return static_cast<std::uint32_t>(ids.size());
  return static_cast<std::uint32_t>(at - ids.begin());
}

std::uint32_t NameGraph::index_of(NameId id, std::uint32_t entry) const {
  // An entry declares one name of a text at most, and its row is in the
  // order of the names, so of their texts too.
  const std::uint32_t* row = declared.begin(entry);
  const std::uint32_t* end = declared.end(entry);
  const std::uint32_t* at = std::lower_bound(row, end, id, [&](std::uint32_t n, NameId wanted) { return ids[n] < wanted; });
  if (at == end || ids[*at] != id) return static_cast<std::uint32_t>(ids.size());
  return *at;
}

std::uint32_t NameGraph::text_end(std::uint32_t n) const {
  return static_cast<std::uint32_t>(std::upper_bound(ids.begin() + n, ids.end(), ids[n]) - ids.begin());
}

namespace {

// What a use of a provided name is worth where it may mean the project's
// declaration: even there, most `x.len()` are the language's.
constexpr double kProvidedWeight = 1.0 / 4;

constexpr std::uint8_t kAnyLanguage = 0xFF;
constexpr std::uint32_t kWholeLanguage = 0xFFFFFFFF;

// Languages whose files use each other's names as their own share a family:
// TypeScript with TSX (and the JavaScript read through them), C with C++ (a
// header is either).
std::uint8_t language_family(std::optional<Language> language) {
  if (!language) return kAnyLanguage;
  switch (*language) {
    case Language::Tsx:
      return static_cast<std::uint8_t>(Language::TypeScript);
    case Language::C:
      return static_cast<std::uint8_t>(Language::Cpp);
    default:
      return static_cast<std::uint8_t>(*language);
  }
}

// Which files a use of a name can mean its declaration from.
enum class Reach : std::uint8_t {
  Language,  // every file of its language
  Provided,  // a provided name's declarer's: its directory and below, and the files told
  Package,   // a provided name in a file named after it: also its package and the files naming that
};

// A declaration as the graph sorts them: by text, then by the name of the
// text it belongs to (its language's, or its declarer's own for a provided
// text), then by declarer.
struct Declaration {
  NameId id;
  std::uint8_t family;
  std::uint32_t owner;  // the declarer, for a text its language provides; else kWholeLanguage
  Reach reach;          // the same for every declaration of a name
  std::uint32_t entry;

  bool same_name(const Declaration& other) const {
    return id == other.id && family == other.family && owner == other.owner;
  }
  auto operator<=>(const Declaration&) const = default;
};

// The bytes of `path` up to and with its last '/': its directory, empty for
// a file at the root.
std::size_t directory_bytes(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

// Whether `path` lies in the directory of `declarer`, `directory` bytes long,
// or below it. The directories are measured once per file: looking for the
// last '/' at every use of a provided name was a third of the graph's cost.
bool beside_or_below(std::string_view path, std::string_view declarer, std::size_t directory) {
  return path.size() >= directory && path.compare(0, directory, declarer, 0, directory) == 0;
}

// The bytes of `path` before the first of `directories` it passes through:
// "crates/io/" of "crates/io/src/lib.rs", the package's directory; npos
// when it passes through none.
std::size_t package_bytes(std::span<const std::string_view> directories, std::string_view path) {
  std::size_t start = 0;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos; slash = path.find('/', start)) {
    if (std::find(directories.begin(), directories.end(), path.substr(start, slash - start)) != directories.end()) {
      return start;
    }
    start = slash + 1;
  }
  return std::string_view::npos;
}

// The name code gives the package in `directory` ("crates/tokio-util/"):
// its last folder, '-' read as '_' as Cargo reads a crate's name, without
// the version Cargo's registry and vendored copies add to it
// ("tokio-1.24.2"). Empty for the root's, which no folder names.
std::string package_name(std::string_view directory) {
  if (directory.empty()) return {};
  directory.remove_suffix(1);
  std::string_view folder = directory.substr(directory.rfind('/') + 1);
  for (std::size_t i = 0; i + 1 < folder.size(); ++i) {
    if (folder[i] == '-' && folder[i + 1] >= '0' && folder[i + 1] <= '9') {
      folder = folder.substr(0, i);
      break;
    }
  }
  std::string name(folder);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

}  // namespace

NameGraph build_name_graph(const std::vector<FileEntry>& files, const std::vector<FileRecord>& records,
                           ProvidedNames provided) {
  const std::size_t nodes = records.size();
  const LanguageSelection every_language = LanguageSelection::all();
  std::vector<std::uint8_t> family(nodes);
  std::vector<std::optional<Language>> language(nodes);
  for (std::size_t u = 0; u < nodes; ++u) {
    language[u] = every_language.language_for_path(records[u].path);
    family[u] = language_family(language[u]);
  }
  std::vector<std::size_t> directory(nodes);
  for (std::size_t u = 0; u < nodes; ++u) directory[u] = directory_bytes(records[u].path);
  // Each file's package where its language lays packages out (see
  // LanguageRow::package_directories), and the name code gives it.
  std::vector<std::size_t> package(nodes, std::string_view::npos);
  std::vector<std::optional<NameId>> package_id(nodes);
  for (std::size_t u = 0; u < nodes; ++u) {
    if (!language[u] || language_row(*language[u]).package_directories.empty()) continue;
    package[u] = package_bytes(language_row(*language[u]).package_directories, records[u].path);
    if (package[u] == std::string_view::npos) continue;
    const std::string name = package_name(records[u].path.substr(0, package[u]));
    if (!name.empty()) package_id[u] = name_id(name);
  }

  NameGraph graph;
  std::size_t symbols = 0;
  for (const FileEntry& file : files) symbols += file.symbols.size();
  std::vector<Declaration> declarations;
  declarations.reserve(symbols);
  // Each declaration's id and text in the order of the files; sorted stably
  // by id below, so that an id's text is its first declaration's, should two
  // texts share an id. (A hash map of them cost an allocation per name.)
  std::vector<std::pair<NameId, std::string_view>> texts;
  texts.reserve(symbols);
  for (std::uint32_t f = 0; f < files.size(); ++f) {
    for (const SymbolEntry& symbol : files[f].symbols) {
      const NameId id = name_id(symbol.name);
      // A file named after the name (`compile` of compile.ts) declares it as
      // what it is for: a use of it means that file's as much as any, but
      // where packages are laid out, only in code that can reach the file's
      // package (`fn fmt` of a crate's fmt.rs is no other crate's `fmt`).
      Reach reach = Reach::Language;
      if (provided != nullptr && language[f] && provided(*language[f], symbol.name)) {
        if (file_stem(records[f].path) != symbol.name) {
          reach = Reach::Provided;
        } else if (package[f] != std::string_view::npos) {
          reach = Reach::Package;
        }
      }
      declarations.push_back(Declaration{id, family[f], reach == Reach::Language ? kWholeLanguage : f, reach, f});
      texts.emplace_back(id, symbol.name);
    }
  }
  std::stable_sort(texts.begin(), texts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::sort(declarations.begin(), declarations.end());
  declarations.erase(std::unique(declarations.begin(), declarations.end()), declarations.end());

  std::vector<Reach> reach;  // per name
  // Rows of `declared` are filled in name order, so each comes out ascending.
  std::vector<std::size_t> declared_count(files.size() + 1, 0);
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    const Declaration& declaration = declarations[i];
    if (i == 0 || !declaration.same_name(declarations[i - 1])) {
      if (i != 0) graph.declarers.close_row();
      const bool new_text = i == 0 || declaration.id != declarations[i - 1].id;
      graph.first.push_back(new_text ? static_cast<std::uint32_t>(graph.ids.size()) : graph.first.back());
      graph.ids.push_back(declaration.id);
      graph.provided.push_back(declaration.reach == Reach::Provided ? 1 : 0);
      reach.push_back(declaration.reach);
    }
    graph.declarers.items.push_back(declaration.entry);
    ++declared_count[declaration.entry + 1];
  }
  if (!declarations.empty()) graph.declarers.close_row();
  graph.declared.start.resize(files.size() + 1);
  for (std::size_t f = 0; f < files.size(); ++f) {
    graph.declared.start[f + 1] = graph.declared.start[f] + declared_count[f + 1];
  }
  graph.declared.items.resize(declarations.size());
  std::vector<std::size_t> filled(graph.declared.start.begin(), graph.declared.start.end() - 1);
  for (std::uint32_t n = 0; n < graph.ids.size(); ++n) {
    for (const std::uint32_t* f = graph.declarers.begin(n); f != graph.declarers.end(n); ++f) {
      graph.declared.items[filled[*f]++] = n;
    }
  }

  const std::size_t names = graph.ids.size();
  std::vector<std::uint8_t> name_family(names);
  std::vector<std::size_t> text_size(names);  // per name: its text's bytes, looked up once
  graph.text_declarers.assign(names, 0);
  for (std::uint32_t n = 0; n < names; ++n) {
    graph.text_declarers[graph.first[n]] += static_cast<std::uint32_t>(graph.declarers.count(n));
  }
  graph.specificity.resize(names);
  graph.weight.resize(names);
  auto text_at = texts.begin();  // every name's id is among them, both ascending
  for (std::uint32_t n = 0; n < names; ++n) {
    name_family[n] = family[*graph.declarers.begin(n)];
    graph.text_declarers[n] = graph.text_declarers[graph.first[n]];
    while (text_at->first != graph.ids[n]) ++text_at;
    const std::string_view text = text_at->second;
    text_size[n] = text.size();
    graph.specificity[n] = name_specificity(text) * (graph.provided[n] ? kProvidedWeight : 1.0);
    const double declarers = static_cast<double>(graph.declarers.count(n));
    graph.weight[n] = graph.specificity[n] * std::min(1.0, kCommonDeclarers / declarers);
  }
  const auto few_declarers = [&](std::uint32_t n) {
    return static_cast<double>(graph.text_declarers[n]) <= kCommonDeclarers;
  };
  // Uses of a name of another language count for a distinctive one only.
  const auto reaches = [&](std::size_t u, std::uint32_t n) {
    if (family[u] == name_family[n] || family[u] == kAnyLanguage) return true;
    return text_size[n] >= kCrossLanguageName && few_declarers(n);
  };
  // A name that says which file a use means: whole, not provided (nor one
  // in a file named after it), and declared in few files.
  const auto telling = [&](std::uint32_t n) {
    return reach[n] == Reach::Language && graph.specificity[n] >= 1 && few_declarers(n);
  };

  const auto in_package = [&](std::size_t u, std::uint32_t declarer) {
    return package[u] == package[declarer] &&
           records[u].path.compare(0, package[u], records[declarer].path, 0, package[u]) == 0;
  };

  graph.out_weight.assign(nodes, 0.0);
  std::vector<std::uint32_t> told;     // the entries declaring a telling name the user uses
  std::vector<std::uint32_t> reached;  // the names the user's uses reach, ascending
  for (std::size_t u = 0; u < nodes; ++u) {
    if (records[u].uses != nullptr) {
      const std::vector<NameId>& used = records[u].uses->names;
      // Both lists ascending: one merge finds the declared names this file
      // uses. A file uses a few of the tree's names, so the merge searches
      // ahead in the names rather than stepping through every one of them
      // (stepping was most of the graph's cost on tokio).
      reached.clear();
      auto d = graph.ids.begin();
      for (NameId name : used) {
        d = std::lower_bound(d, graph.ids.end(), name);
        if (d == graph.ids.end()) break;
        for (auto n = d; n != graph.ids.end() && *n == name; ++n) {
          const auto index = static_cast<std::uint32_t>(n - graph.ids.begin());
          if (reaches(u, index)) reached.push_back(index);
        }
      }
      told.clear();
      for (std::uint32_t n : reached) {
        if (telling(n)) told.insert(told.end(), graph.declarers.begin(n), graph.declarers.end(n));
      }
      std::sort(told.begin(), told.end());
      for (std::uint32_t n : reached) {
        const bool declares = u < files.size() && graph.declarers.holds(n, static_cast<std::uint32_t>(u));
        if (declares && graph.declarers.count(n) == 1) continue;  // only its own
        if (reach[n] != Reach::Language) {
          const std::uint32_t declarer = *graph.declarers.begin(n);
          const bool same_language = family[u] == name_family[n];
          bool means = same_language && beside_or_below(records[u].path, records[declarer].path, directory[declarer]);
          if (reach[n] == Reach::Package && same_language && !means) {
            const std::optional<NameId>& named = package_id[declarer];
            means = in_package(u, declarer) || (named && std::binary_search(used.begin(), used.end(), *named));
          }
          if (!means && !std::binary_search(told.begin(), told.end(), declarer)) continue;
        }
        graph.used.items.push_back(n);
        graph.own_use.push_back(declares ? 1 : 0);
        graph.out_weight[u] += graph.weight[n];
      }
    }
    graph.used.close_row();
  }
  // Both rows of an entry ascending: one merge marks the names it declares
  // and uses, which the PageRank would otherwise look up every round.
  graph.own_declared.assign(graph.declared.items.size(), 0);
  for (std::size_t f = 0; f < files.size(); ++f) {
    const std::uint32_t* d = graph.declared.begin(f);
    for (std::size_t i = graph.used.start[f]; i < graph.used.start[f + 1]; ++i) {
      if (!graph.own_use[i]) continue;
      while (*d != graph.used.items[i]) ++d;
      graph.own_declared[static_cast<std::size_t>(d - graph.declared.items.data())] = 1;
    }
  }
  return graph;
}

}  // namespace brevlo
