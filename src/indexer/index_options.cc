/*
 * Maps rankings to and from their names, matched by exact case.
 */
#include "indexer/index_options.h"

namespace brevlo {

std::optional<Ranking> ranking_named(std::string_view name) {
  if (name == "declarations") return Ranking::Declarations;
  if (name == "references") return Ranking::References;
  return std::nullopt;
}

// Every value but References gives "declarations".
std::string_view ranking_name(Ranking ranking) {
  return ranking == Ranking::References ? "references" : "declarations";
}

}  // namespace brevlo
