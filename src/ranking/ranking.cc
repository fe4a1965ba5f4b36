/*
 * Carries a request's ranking choice through to what extraction gathers and to the order in which
 * packing tries symbols.
 */
#include "ranking/ranking.h"

#include "ranking/declaration_ranking.h"
#include "ranking/reference_ranking.h"

namespace brevlo {

// Matching is exact and case-sensitive: "References" or an empty text gives nothing.
std::optional<Ranking> ranking_named(std::string_view name) {
  if (name == "declarations") return Ranking::Declarations;
  if (name == "references") return Ranking::References;
  return std::nullopt;
}

std::string_view ranking_name(Ranking ranking) {
  return ranking == Ranking::References ? "references" : "declarations";
}

Gathering gathering_for(const RankingRequest& request) {
  return Gathering{.uses = request.ranking == Ranking::References};
}

SymbolOrder rank_symbols(const RankingRequest& request, RankingInput& input) {
  switch (request.ranking) {
    case Ranking::References:
      return rank_by_references(input, request.focus);
    case Ranking::Declarations:
      break;
  }
  // Only `files` is passed on, which is why gathering_for asks for no uses here.
  return rank_by_declarations(input.files);
}

}  // namespace brevlo
