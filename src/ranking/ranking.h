#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context_map/context_map.h"
#include "languages/extraction.h"
#include "languages/name_uses.h"
#include "ranking/focus.h"
#include "ranking/ranking_input.h"
#include "ranking/symbol_order.h"

namespace brevlo {

// How the fitting orders what it tries to keep. `Declarations` scores files
// and symbols by the size of their declarations; `References` by how much the
// rest of the code uses them, and is chosen explicitly, never the default.
enum class Ranking : std::uint8_t { Declarations, References };

// The ranking a setting or a tool argument names ("declarations",
// "references"), or nothing for any other text.
std::optional<Ranking> ranking_named(std::string_view name);
std::string_view ranking_name(Ranking ranking);

// A ranking as a request asks for it: the choice and the data it ranks with.
struct RankingRequest {
  Ranking ranking = Ranking::Declarations;
  // For the references ranking; see focus.h for how its paths are given.
  Focus focus{};
  // Whether the references ranking, under a focus, takes the files that
  // changed together with it in the repository's history as near it (see
  // co_change_prior).
  bool history = false;

  bool operator==(const RankingRequest&) const = default;
};

// What extraction must gather from each file for `request`: decided here
// once, so the run, the cache and the map builder never derive it again.
Gathering gathering_for(const RankingRequest& request);

// The order in which packing tries the symbols of `input.files`. A ranking
// may reorder each file's symbol list and shorten signatures in place.
SymbolOrder rank_symbols(const RankingRequest& request, RankingInput& input);

}  // namespace brevlo
