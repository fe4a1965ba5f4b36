#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "context_map/map_format.h"
#include "discovery/tree_watch.h"
#include "indexer/index_options.h"
#include "languages/language.h"
#include "ranking/ranking.h"

namespace brevlo {

// The settings that the help screens do not show, from BREVLO_* environment
// variables read once at start. An unset or empty variable keeps its default.
// Where the extraction cache on disk lives.
struct DiskCacheSetting {
  std::string folder;  // empty: no cache on disk
  // Whether BREVLO_CACHE_DIR named the folder, rather than the default: only
  // then is a folder that cannot be used worth a line on standard error.
  bool named = false;
  std::uint64_t capacity_bytes = std::uint64_t{1} << 30;  // BREVLO_CACHE_DISK_MB
};

struct Settings {
  IndexOptions index;                                  // BREVLO_THREADS; HOME, XDG_CONFIG_HOME
  std::optional<Ranking> ranking{};                    // BREVLO_RANKING; none when unset
  Focus focus{};                                       // BREVLO_FOCUS, BREVLO_MENTIONS; for `map` only
  std::uint64_t cache_bytes = std::uint64_t{1} << 30;  // BREVLO_CACHE_MB; 0 turns the server's cache off
  // BREVLO_LANGUAGES; none when unset: `map` and the plain get_map method
  // then read the first languages, the MCP tool every language.
  std::optional<LanguageSelection> languages = {};
  // BREVLO_CACHE_DIR, else $XDG_CACHE_HOME/brevlo, else $HOME/.cache/brevlo;
  // "off" turns it off.
  DiskCacheSetting disk_cache;
  // BREVLO_WATCH, on or off: whether the server watches the trees it keeps
  // for changes rather than walking them on every request.
  TreeWatch::Mode watch = TreeWatch::Mode::On;
  // BREVLO_MAX_FILE_MB in bytes ("off": no limit); none when unset: `map`
  // and the plain get_map method then take files of any size the machine can
  // hold, the MCP tool those up to its default.
  std::optional<std::uint64_t> largest_file_bytes = {};
  // BREVLO_HISTORY, on or off; none when unset: `map` and the plain get_map
  // method then rank without the repository's history, the MCP tool with it.
  std::optional<bool> history = {};
  // BREVLO_FORMAT, json or outline; none when unset: `map` and the plain
  // get_map method then write JSON, the MCP tool its own default.
  std::optional<MapFormat> format = {};
};

// What the command line says of the settings: each option given wins over
// its variable. The texts are the arguments' bytes.
struct SettingOptions {
  std::vector<std::string> focus{};        // --focus, each ':'-separated like BREVLO_FOCUS
  std::vector<std::string> mentions{};     // --mentions, read together like BREVLO_MENTIONS
  std::optional<std::string> ranking{};    // --ranking
  std::optional<std::string> languages{};  // --languages
  std::optional<std::string> format{};     // --format

  bool operator==(const SettingOptions&) const = default;
};

// Looks up an environment variable: its value, or null when unset.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// The settings, or the error naming the variable (or the option) and the
// value refused, as "invalid value '{}' for {}: {what is expected}".
Result<Settings> read_settings(const EnvironmentLookup& lookup, const SettingOptions& options = {});

// What a ranking's value must be, and a selection of languages'.
inline constexpr std::string_view kExpectedRanking = "expected declarations or references";
std::string expected_languages();

// What `brevlo map` ranks with: a focus or mentions ask for the references
// ranking; otherwise BREVLO_RANKING, declarations when unset.
RankingRequest map_ranking(const Settings& settings);

// read_settings over the process environment.
Result<Settings> read_process_settings(const SettingOptions& options = {});

}  // namespace brevlo
