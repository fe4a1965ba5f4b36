#pragma once

#include <cstdint>
#include <string_view>

#include "common/error.h"
#include "context_map/map_format.h"
#include "indexer/index_options.h"
#include "languages/language.h"
#include "ranking/fit.h"
#include "ranking/ranking.h"

namespace brevlo {

// Resolves, walks, extracts, ranks and fits: the one indexing call of both
// commands, reading the files of `languages`. Fails with "failed to resolve
// root path: {root}", or, refused, for a focus path that is missing or
// outside the root (see path_below_root), or with "cancelled" once the
// options' cancellation is raised before the map is ranked. The budget counts
// the bytes of the map's text in `format`.
Result<FittedMap> build_context_map(std::string_view root, std::uint64_t token_budget,
                                    const RankingRequest& ranking = {}, const IndexOptions& options = {},
                                    const LanguageSelection& languages = LanguageSelection::first_languages(),
                                    MapFormat format = MapFormat::Json);

}  // namespace brevlo
