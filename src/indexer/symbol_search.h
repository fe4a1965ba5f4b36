#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context_map/context_map.h"
#include "indexer/tree_index.h"
#include "languages/language.h"
#include "ranking/symbol_order.h"

namespace brevlo {

// How a declaration's name matches a query, best first.
enum class NameMatch : std::uint8_t {
  Exact,             // the same bytes
  ExactIgnoringCase, // the same letters, ASCII case aside
  Prefix,            // starts with the query
  Substring,         // holds the query, ASCII case aside
};

std::string_view name_match_text(NameMatch match);

// What find_symbols looks for.
struct SymbolQuery {
  // A name, or `Container.member` / `Container::member`: a member matched as
  // a name is, of a container of exactly that name.
  std::string text = {};
  std::optional<SymbolKind> kind = std::nullopt;
  std::optional<LanguageSelection> languages = std::nullopt;
  // Relative to the root, "/"-separated: the file itself or a directory
  // ("" for the whole tree).
  std::string path = {};
};

struct SymbolMatch {
  SymbolRef declaration;
  NameMatch match;
};

// The declarations of `index` that `query` finds: the better match first;
// among exact names (with or without case) the most used first (see
// TreeIndex::more_used), among prefixes and substrings the references
// ranking's order, then path and line. A query of no name finds nothing.
std::vector<SymbolMatch> find_symbols(const TreeIndex& index, const SymbolQuery& query);

// Whether `path` is `scope` or lies below it ("" holds everything).
bool path_in_scope(std::string_view path, std::string_view scope);

}  // namespace brevlo
