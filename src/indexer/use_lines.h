#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "common/cancellation.h"
#include "languages/language.h"

namespace brevlo {

// Where files use a name, found by parsing them when asked: which files one
// call parses, and the parse itself on several threads.

// What one call parses at most, in parse_cost units: on the shared two-core
// machine a parse runs at 4 to 11 MB/s for compiled code, 1.8 MB/s for
// minified code (bench/runs/2026-12-18-navigator-2.md), so 128 KiB keep a
// call's parsing near 30 ms on one thread. Counted in bytes, not time, so
// that the answer is the same on any machine at any load.
inline constexpr std::uint64_t kUseParseBound = std::uint64_t{128} << 10;

// The cost of parsing a text of `bytes`: its bytes, four times over for
// minified code, whose very long lines parse about four times slower.
std::uint64_t use_parse_cost(std::uint64_t bytes, bool minified);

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
