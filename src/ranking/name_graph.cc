#include "ranking/name_graph.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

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

NameGraph build_name_graph(const std::vector<FileEntry>& files, const std::vector<FileRecord>& records) {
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

  // Rows of `declared` are filled in name order, so each comes out ascending.
  std::vector<std::size_t> declared_count(files.size() + 1, 0);
  for (std::size_t i = 0; i < declarations.size(); ++i) {
    if (i == 0 || declarations[i].first != declarations[i - 1].first) {
      if (i != 0) graph.declarers.close_row();
      graph.ids.push_back(declarations[i].first);
    }
    graph.declarers.items.push_back(declarations[i].second);
    ++declared_count[declarations[i].second + 1];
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

  graph.specificity.resize(graph.ids.size());
  graph.weight.resize(graph.ids.size());
  for (std::size_t n = 0; n < graph.ids.size(); ++n) {
    graph.specificity[n] = name_specificity(texts.at(graph.ids[n]));
    const double declarers = static_cast<double>(graph.declarers.count(n));
    graph.weight[n] = graph.specificity[n] * std::min(1.0, kCommonDeclarers / declarers);
  }

  const std::size_t nodes = records.size();
  graph.out_weight.assign(nodes, 0.0);
  for (std::size_t u = 0; u < nodes; ++u) {
    if (records[u].uses != nullptr) {
      // Both lists ascending: one merge finds the declared names this file uses.
      std::size_t d = 0;
      for (NameId name : records[u].uses->names) {
        while (d < graph.ids.size() && graph.ids[d] < name) ++d;
        if (d == graph.ids.size()) break;
        if (graph.ids[d] != name) continue;
        const bool declares = u < files.size() && graph.declarers.holds(d, static_cast<std::uint32_t>(u));
        if (declares && graph.declarers.count(d) == 1) continue;  // only its own
        graph.used.items.push_back(static_cast<std::uint32_t>(d));
        graph.own_use.push_back(declares ? 1 : 0);
        graph.out_weight[u] += graph.weight[d];
      }
    }
    graph.used.close_row();
  }
  return graph;
}

}  // namespace brevlo
