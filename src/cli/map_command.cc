#include "cli/map_command.h"

#include <unistd.h>

#include <string>

#include "cli/colour.h"
#include "cli/standard_output.h"
#include "cli/terminal_progress.h"
#include "context_map/map_format.h"
#include "indexer/build_context_map.h"

namespace brevlo {
namespace {

constexpr std::string_view kWorldMap = "\xF0\x9F\x97\xBA\xEF\xB8\x8F";  // U+1F5FA U+FE0F
constexpr std::string_view kFileFolder = "\xF0\x9F\x93\x81";          // U+1F4C1
constexpr std::string_view kScissors = "\xE2\x9C\x82\xEF\xB8\x8F";      // U+2702 U+FE0F

constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kBlue = "\x1b[34m";
constexpr std::string_view kYellow = "\x1b[33m";
constexpr std::string_view kReset = "\x1b[0m";

// Only the emoji carries colour; the words after it stay plain.
void append_emoji(std::string& out, std::string_view emoji, std::string_view style, bool colour) {
  if (colour) out += style;
  out += emoji;
  if (colour) out += kReset;
}

// The fitted map, with the progress line shown on standard error while it is
// built when `progress` asks for it, and gone again when this returns.
Result<FittedMap> build_map(std::string_view path, std::uint64_t budget, const RankingRequest& ranking,
                            IndexOptions options, bool progress, const LanguageSelection& languages,
                            MapFormat format) {
  if (!progress) return build_context_map(path, budget, ranking, options, languages, format);
  TerminalProgress display(STDERR_FILENO);
  options.progress = &display;
  Result<FittedMap> fitted = build_context_map(path, budget, ranking, options, languages, format);
  display.finish();
  return fitted;
}

}  // namespace

std::string map_report(const FittedMap& fitted, bool colour) {
  const IndexStats& stats = fitted.stats;
  std::string out;
  append_emoji(out, kWorldMap, kBold, colour);
  out += " Mapping directory: " + fitted.map.root + "\n";

  append_emoji(out, kFileFolder, kBlue, colour);
  out += " Scanned " + std::to_string(stats.scanned_files) + " files.\n";

  append_emoji(out, kScissors, kYellow, colour);
  const std::string retained = std::to_string(stats.retained_files) + "/" + std::to_string(stats.indexed_files);
  // The fitting raises its cap only when the request is below the smallest
  // valid map; the line then says so instead of quoting the token budget.
  if (stats.effective_cap_bytes > stats.requested_bytes) {
    out += " Retained " + retained + " indexed files within " + std::to_string(stats.output_bytes) +
           " bytes after raising the effective cap from " + std::to_string(stats.requested_bytes) +
           " requested bytes to the minimum valid JSON size.\n";
  } else {
    out += " Retained " + retained + " indexed files under " + std::to_string(stats.token_budget) + " tokens (" +
           std::to_string(stats.output_bytes) + " bytes).\n";
  }
  return out;
}

Status run_map(std::string_view path, bool json, std::uint64_t budget, const RankingRequest& ranking,
               const IndexOptions& options, bool progress, const LanguageSelection& languages, bool colour,
               MapFormat format) {
  Result<FittedMap> fitted = build_map(path, budget, ranking, options, progress, languages, format);
  if (!fitted) return fitted.error();
  Result<std::string> text = write_map_text(fitted->map, format);
  if (!text) return text.error();

  // Nothing is written before the text is complete, so a failure up to here
  // leaves standard output empty. The report goes out ahead of the map
  // rather than joined to it: the map may be tens of megabytes.
  std::string& line = *text;
  line += '\n';
  if (!json) {
    if (Status written = write_standard_output(map_report(*fitted, colour)); !written) return written;
  }
  return write_standard_output(line);
}

}  // namespace brevlo
