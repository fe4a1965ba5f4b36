#include "indexer/symbol_search.h"

#include <algorithm>
#include <map>

#include "indexer/declaration_reach.h"

namespace brevlo {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// `lowered` is the query in lower case.
bool holds_ignoring_case(std::string_view name, std::string_view lowered) {
  if (lowered.size() > name.size()) return false;
  for (std::size_t at = 0; at + lowered.size() <= name.size(); ++at) {
    std::size_t i = 0;
    while (i < lowered.size() && lower(name[at + i]) == lowered[i]) ++i;
    if (i == lowered.size()) return true;
  }
  return false;
}

std::optional<NameMatch> match_of(std::string_view name, std::string_view query, std::string_view lowered) {
  if (name == query) return NameMatch::Exact;
  if (equal_ignoring_case(name, query)) return NameMatch::ExactIgnoringCase;
  if (name.starts_with(query)) return NameMatch::Prefix;
  if (holds_ignoring_case(name, lowered)) return NameMatch::Substring;
  return std::nullopt;
}

// `Container.member` or `Container::member` split at its last separator;
// none when the text has none or a side is empty.
std::optional<std::pair<std::string_view, std::string_view>> split_member(std::string_view text) {
  std::size_t at = text.rfind("::");
  std::size_t width = 2;
  const std::size_t dot = text.rfind('.');
  if (dot != std::string_view::npos && (at == std::string_view::npos || dot > at)) {
    at = dot;
    width = 1;
  }
  if (at == std::string_view::npos || at == 0 || at + width >= text.size()) return std::nullopt;
  std::string_view container = text.substr(0, at);
  // `a.b.C.m` names the container C.
  if (std::size_t inner = std::max(container.rfind('.') == std::string_view::npos ? 0 : container.rfind('.') + 1,
                                   container.rfind("::") == std::string_view::npos ? 0 : container.rfind("::") + 2);
      inner != 0) {
    container.remove_prefix(inner);
  }
  if (container.empty()) return std::nullopt;
  return std::pair(container, text.substr(at + width));
}

std::uint32_t reach_of(const std::map<std::uint32_t, std::uint32_t>& reach, std::uint32_t file) {
  auto at = reach.find(file);
  return at == reach.end() ? 0 : at->second;
}

// Of two declarations of one name (or of the same letters), `a_reach` and
// `b_reach` their names' namesake_reach: code written by hand before build
// output before code made by a program, however many files can mean it;
// then the one more files can mean; then the most used.
bool namesake_before(const TreeIndex& index, const std::map<std::uint32_t, std::uint32_t>& a_reach,
                     const std::map<std::uint32_t, std::uint32_t>& b_reach, SymbolRef a, SymbolRef b) {
  if (index.file_weight(a.file) != index.file_weight(b.file)) return index.file_weight(a.file) > index.file_weight(b.file);
  const std::uint32_t ra = reach_of(a_reach, a.file);
  const std::uint32_t rb = reach_of(b_reach, b.file);
  if (ra != rb) return ra > rb;
  return index.more_used(a, b);
}

}  // namespace

std::map<std::uint32_t, std::uint32_t> namesake_reach(const TreeIndex& index, std::string_view name) {
  std::map<std::uint32_t, std::uint32_t> counts;
  std::vector<std::uint32_t> declarers = index.files_declaring(name_id(name));
  // Only the declarers of the weight that comes first are told apart by the
  // count (see namesake_before): code made by a program after them is not
  // worth its cost.
  double weight = 0;
  for (std::uint32_t declarer : declarers) weight = std::max(weight, index.file_weight(declarer));
  std::erase_if(declarers, [&](std::uint32_t declarer) { return index.file_weight(declarer) != weight; });
  if (declarers.size() < 2) return counts;
  const std::vector<std::uint32_t> users = index.files_using(name);
  std::uint64_t checks = 0;
  for (std::uint32_t declarer : declarers) checks += index.symbols(declarer).size() + declarers.size() + users.size();
  if (checks > kMostReachChecks) return counts;
  for (std::uint32_t declarer : declarers) counts[declarer] = DeclarationReach(index, declarer, name).users_reached(users);
  return counts;
}

std::vector<SymbolRef> declarations_named(const TreeIndex& index, std::string_view name) {
  const std::map<std::uint32_t, std::uint32_t> reach = namesake_reach(index, name);
  std::vector<SymbolRef> found;
  for (const TreeIndex::Named& named : index.named(name)) found.push_back(named.declaration);
  std::stable_sort(found.begin(), found.end(),
                   [&](SymbolRef a, SymbolRef b) { return namesake_before(index, reach, reach, a, b); });
  return found;
}

std::string_view name_match_text(NameMatch match) {
  switch (match) {
    case NameMatch::Exact: return "exact";
    case NameMatch::ExactIgnoringCase: return "exact ignoring case";
    case NameMatch::Prefix: return "prefix";
    case NameMatch::Substring: return "substring";
  }
  return "substring";
}

bool path_in_scope(std::string_view path, std::string_view scope) {
  if (scope.empty()) return true;
  if (!path.starts_with(scope)) return false;
  return path.size() == scope.size() || path[scope.size()] == '/';
}

std::vector<SymbolMatch> find_symbols(const TreeIndex& index, const SymbolQuery& query) {
  std::vector<SymbolMatch> matches;
  std::string_view name = query.text;
  std::optional<std::string_view> container;
  if (auto member = split_member(query.text)) {
    container = member->first;
    name = member->second;
  }
  if (name.empty()) return matches;
  std::string lowered(name);
  for (char& c : lowered) c = lower(c);

  const auto wanted = [&](SymbolRef ref) {
    const SymbolEntry& symbol = index.symbols(ref.file)[ref.symbol];
    if (query.kind && symbol.kind != *query.kind) return false;
    if (container && index.extents(ref.file)[ref.symbol].container != *container) return false;
    const std::string& path = index.path(ref.file);
    if (query.languages && !query.languages->language_for_path(path)) return false;
    return path_in_scope(path, query.path);
  };
  // Namesakes lie together in by_name: a name is matched once for all.
  std::optional<std::string_view> matched_name;
  std::optional<NameMatch> name_match;
  for (const TreeIndex::Named& named : index.by_name()) {
    if (named.name != matched_name) {
      matched_name = named.name;
      name_match = match_of(named.name, name, lowered);
    }
    if (name_match && wanted(named.declaration)) matches.push_back(SymbolMatch{named.declaration, *name_match});
  }
  // Exact names first, then the rest, each in the order found.
  const auto prefixes = std::stable_partition(matches.begin(), matches.end(), [](const SymbolMatch& match) {
    return match.match == NameMatch::Exact || match.match == NameMatch::ExactIgnoringCase;
  });

  // Namesakes: the declaration the most files can mean first.
  std::map<std::string_view, std::map<std::uint32_t, std::uint32_t>> reach_counts;
  for (auto match = matches.begin(); match != prefixes; ++match) {
    const std::string_view text = index.symbols(match->declaration.file)[match->declaration.symbol].name;
    if (!reach_counts.contains(text)) reach_counts.emplace(text, namesake_reach(index, text));
  }
  const auto reach_of_name = [&](SymbolRef declaration) -> const std::map<std::uint32_t, std::uint32_t>& {
    return reach_counts.at(index.symbols(declaration.file)[declaration.symbol].name);
  };
  std::stable_sort(matches.begin(), prefixes, [&](const SymbolMatch& a, const SymbolMatch& b) {
    if (a.match != b.match) return a.match < b.match;
    // The same name: see namesake_before.
    return namesake_before(index, reach_of_name(a.declaration), reach_of_name(b.declaration), a.declaration,
                           b.declaration);
  });

  // Prefixes and substrings: the references ranking's order, then path and
  // line. A one-letter query on a tree of bundles matches 50,000
  // declarations: they are sorted by keys made once, the place found
  // breaking ties as a stable sort would.
  struct Key {
    NameMatch match;
    std::uint32_t rank;
    std::uint32_t path_order;
    std::uint64_t line;
    std::size_t place;
    auto operator<=>(const Key&) const = default;
  };
  std::vector<Key> keys;
  keys.reserve(static_cast<std::size_t>(matches.end() - prefixes));
  for (auto match = prefixes; match != matches.end(); ++match) {
    const SymbolRef ref = match->declaration;
    keys.push_back(Key{match->match, index.rank(ref), index.path_order(ref.file),
                       index.symbols(ref.file)[ref.symbol].line, static_cast<std::size_t>(match - prefixes)});
  }
  std::sort(keys.begin(), keys.end());
  std::vector<SymbolMatch> ordered(matches.begin(), prefixes);
  ordered.reserve(matches.size());
  for (const Key& key : keys) ordered.push_back(prefixes[static_cast<std::ptrdiff_t>(key.place)]);
  return ordered;
}

}  // namespace brevlo
