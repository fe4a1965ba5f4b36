#pragma once

#include <cstdint>
#include <map>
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
// among exact names (with or without case) code written by hand first, then
// the one the most files can mean (namesake_reach), then the most used
// (TreeIndex::more_used); among
// prefixes and substrings the references ranking's order, then path and
// line. A query of no name finds nothing.
std::vector<SymbolMatch> find_symbols(const TreeIndex& index, const SymbolQuery& query);

// Namesakes past this many reach checks are not counted: each declaring
// file's names are looked up, and it is checked against the others' module
// names and each file using the name; a name declared in hundreds of
// compiled files (next) took longer to count than the rest of the answer.
inline constexpr std::uint64_t kMostReachChecks = std::uint64_t{1} << 16;

// For a name more than one file of the first weight declares (written by
// hand, else build output, else code made by a program), how many of the
// files using it can mean each such file's declaration
// (DeclarationReach::users_reached), by file: which of the namesakes a use
// of the name is most likely to mean. Counted from the index's uses, no
// file read. Empty for a name declared in one such file or none, and past
// kMostReachChecks.
//
// Not the references score: namesakes share a name's uses by weight, so
// their scores differ by their files' weight and rank, not by who can mean
// them. On php the first match is the namesake most used by an independent
// count for 0.64 of 107 namesakes ordered by file weight, PageRank and
// score, 0.88 with this count after the weight
// (bench/runs/2026-12-18-navigator-2.md).
std::map<std::uint32_t, std::uint32_t> namesake_reach(const TreeIndex& index, std::string_view name);

// The declarations called exactly `name`, in find_symbols' order.
std::vector<SymbolRef> declarations_named(const TreeIndex& index, std::string_view name);

// Whether `path` is `scope` or lies below it ("" holds everything).
bool path_in_scope(std::string_view path, std::string_view scope);

}  // namespace brevlo
