#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/cancellation.h"
#include "languages/language.h"
#include "languages/name_lines.h"

namespace brevlo {

// Where files use a name, found by parsing them when asked: which files one
// call parses (at most kUseParseBound of use_parse_cost), and the parse
// itself on several threads.

// Which files one call parses, of files whose parses cost `costs` in the
// order their uses are listed: each in turn whose cost fits in what the ones
// taken before left of `bound`. A file that does not fit is passed over and
// the next ones still tried, so that one bundle of megabytes takes neither
// the call's time nor the place of the smaller files after it.
std::vector<char> files_to_parse(std::span<const std::uint64_t> costs, std::uint64_t bound);

// A text to look for uses in.
struct UseSource {
  std::string_view text;
  Language language;
};

// The lines using `name` in each of `sources` (lines_using_name), parsed on
// up to `threads` threads. Once `cancellation` is raised the sources not yet
// parsed give no lines: the caller throws the answer away.
std::vector<std::vector<std::uint64_t>> lines_using_name_in(std::span<const UseSource> sources, std::string_view name,
                                                            unsigned threads,
                                                            const CancellationFlag* cancellation = nullptr);

}  // namespace brevlo
