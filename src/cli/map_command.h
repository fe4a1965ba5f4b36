#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/error.h"
#include "context_map/map_format.h"
#include "ranking/fit.h"
#include "indexer/index_options.h"
#include "languages/language.h"
#include "ranking/ranking.h"

namespace brevlo {

// The map command: indexes `path` under `budget` tokens of the map's text in
// `format` and prints that text on standard output, after the three report
// lines unless `json`. Nothing is written unless the text is complete; a failed write is an
// error from write_standard_output. With `progress`, a TerminalProgress line
// on standard error follows the run and is erased before anything else is
// written. The files of `languages` are read. With `colour`, the report's
// emojis are coloured.
Status run_map(std::string_view path, bool json, std::uint64_t budget, const RankingRequest& ranking = {},
               const IndexOptions& options = {}, bool progress = false,
               const LanguageSelection& languages = LanguageSelection::first_languages(), bool colour = false,
               MapFormat format = MapFormat::Json);

// The three report lines for a fitted map, with the emojis coloured when
// `colour` is on.
std::string map_report(const FittedMap& fitted, bool colour);

}  // namespace brevlo
