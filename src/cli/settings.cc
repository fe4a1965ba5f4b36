/*
 * Turns environment variables and command-line options into one Settings value, or into an error
 * naming the source and the text refused. read_settings takes its variables through a lookup
 * function, so the same checks run over any environment; read_process_settings supplies the real
 * one. Ranking, focus, mentions, languages and format may come from an option, which then hides
 * the variable. The first refused value ends the reading, so no partly filled Settings is
 * returned. map_ranking works on a finished Settings and relies on the conflict between a focus
 * and the declarations ranking having been refused already.
 */
#include "cli/settings.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace brevlo {
namespace {

constexpr std::uint64_t kMaxThreads = 1024;
constexpr std::uint64_t kBytesPerMegabyte = std::uint64_t{1} << 20;

// Decimal digits only, nothing before or after them, within `max`.
std::optional<std::uint64_t> whole_number(std::string_view text, std::uint64_t max) {
  // from_chars skips no spaces and takes no sign for an unsigned type. Empty text and overflow set
  // `error`, while "12MB" parses 12 but stops before `end`, so all of these are refused.
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value > max) return std::nullopt;
  return value;
}

// The value may hold any bytes, so it passes through lossy_utf8 before it joins the message.
// BREVLO_THREADS=0 gives "invalid value '0' for BREVLO_THREADS: expected an integer from 1 to
// 1024".
Error refused(std::string_view name, std::string_view value, std::string_view expected) {
  return Error("invalid value '" + lossy_utf8(value) + "' for " + std::string(name) + ": " + std::string(expected));
}

bool is_absolute(std::string_view path) { return path.starts_with('/'); }

// Fills `setting` in place, taking the first usable folder in the order of the branches. When none
// is usable the folder keeps the value it came with, which is empty by default and means no disk
// cache.
template <typename ValueOf>
Status read_disk_cache(const ValueOf& value_of, DiskCacheSetting& setting) {
  if (auto text = value_of("BREVLO_CACHE_DIR")) {
    if (*text == "off") {
      setting.folder.clear();
    } else if (is_absolute(*text)) {
      setting.folder = *text;
      setting.named = true;
    } else {
      return refused("BREVLO_CACHE_DIR", *text, "expected an absolute path, or off");
    }
  } else if (auto xdg = value_of("XDG_CACHE_HOME"); xdg && is_absolute(*xdg)) {
    // A relative XDG_CACHE_HOME is passed over: relative to what would be a guess.
    setting.folder = std::string(*xdg) + "/brevlo";
  } else if (auto home = value_of("HOME"); home && is_absolute(*home)) {
    setting.folder = std::string(*home) + "/.cache/brevlo";
  }
  if (auto text = value_of("BREVLO_CACHE_DISK_MB")) {
    // The bound is 2^64 - 1 divided by 2^20, rounded down, so the multiplication into bytes below
    // cannot overflow.
    auto megabytes = whole_number(*text, std::numeric_limits<std::uint64_t>::max() / kBytesPerMegabyte);
    if (!megabytes) {
      return refused("BREVLO_CACHE_DISK_MB", *text, "expected a whole number of megabytes, 0 for no cache on disk");
    }
    setting.capacity_bytes = *megabytes * kBytesPerMegabyte;
  }
  // Must come after both the folder and the capacity are known: a capacity of 0 turns the cache
  // off even when BREVLO_CACHE_DIR named a folder.
  if (setting.capacity_bytes == 0) setting.folder.clear();
  return {};
}

// A setting's text and where it came from, for messages.
struct Given {
  std::string_view text;
  std::string_view source;
};

// Paths separated by ':' as in PATH; empty ones name nothing.
void add_focus_paths(std::string_view text, std::vector<std::string>& paths) {
  // "a::b" gives "a" from 0 to 1, an empty piece at 2 that is dropped, and "b" from 3 to 4; start
  // then becomes 5 and the loop ends. A trailing ':' leaves start equal to the size, which find
  // accepts and which yields one more empty piece.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(':', start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) paths.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

// "all or a comma-separated list of typescript, javascript, ..."
std::string expected_languages() {
  std::string text = "expected all or a comma-separated list of";
  std::span<const std::string_view> names = language_selection_names();
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += i == 0 ? " " : ", ";
    text += names[i];
  }
  return text;
}

Result<Settings> read_settings(const EnvironmentLookup& lookup, const SettingOptions& options) {
  Settings settings;
  // An empty variable counts as unset here, so a default or the next fallback applies. The view
  // points into the lookup's own storage, which must stay unchanged while the settings are read.
  auto value_of = [&](const char* name) -> std::optional<std::string_view> {
    const char* value = lookup(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string_view(value);
  };
  // The option when the command line gave it, else the variable.
  auto option_or = [&](const std::optional<std::string>& option, std::string_view option_name,
                       const char* variable) -> std::optional<Given> {
    // Unlike a variable, an option given with empty text still counts as given and goes on to its
    // parser.
    if (option) return Given{*option, option_name};
    if (auto text = value_of(variable)) return Given{*text, variable};
    return std::nullopt;
  };

  // Read as they are, empty ones too: what git makes of them is the walk's.
  if (const char* home = lookup("HOME")) settings.index.user.home = home;
  if (const char* xdg = lookup("XDG_CONFIG_HOME")) settings.index.user.xdg_config_home = xdg;
  if (auto text = value_of("BREVLO_THREADS")) {
    auto threads = whole_number(*text, kMaxThreads);
    if (!threads || *threads == 0) return refused("BREVLO_THREADS", *text, "expected an integer from 1 to 1024");
    settings.index.threads = static_cast<unsigned>(*threads);
  }
  // Kept outside the block below because the conflict check further down names where the ranking
  // came from.
  const std::optional<Given> ranking = option_or(options.ranking, "--ranking", "BREVLO_RANKING");
  if (ranking) {
    auto named = ranking_named(ranking->text);
    if (!named) return refused(ranking->source, ranking->text, kExpectedRanking);
    settings.ranking = *named;
  }
  std::string_view focus_source = "BREVLO_FOCUS";
  if (!options.focus.empty()) {
    focus_source = "--focus";
    // Repeated --focus options add up, in order, and each may itself hold several paths;
    // BREVLO_FOCUS is then not read at all.
    for (const std::string& text : options.focus) add_focus_paths(text, settings.focus.paths);
  } else if (auto text = value_of("BREVLO_FOCUS")) {
    add_focus_paths(*text, settings.focus.paths);
  }
  std::string_view mentions_source = "BREVLO_MENTIONS";
  if (!options.mentions.empty()) {
    mentions_source = "--mentions";
    std::string text;
    // The newline keeps the end of one option's text from running into the start of the next when
    // they are scanned as one.
    for (const std::string& mention : options.mentions) text += mention + "\n";
    settings.focus.mentions = mentioned_names(text);
  } else if (auto text = value_of("BREVLO_MENTIONS")) {
    settings.focus.mentions = mentioned_names(*text);
  }
  // An unset optional never equals Declarations, so `ranking` holds a value here and may be
  // dereferenced. An unset ranking therefore passes, and map_ranking picks references for it. With
  // --focus src and BREVLO_RANKING=declarations the error reads "--focus needs the references
  // ranking, but BREVLO_RANKING is declarations"; the focus is the one named when mentions are
  // given too.
  if (settings.ranking == Ranking::Declarations && !settings.focus.empty()) {
    const std::string_view asked = settings.focus.paths.empty() ? mentions_source : focus_source;
    return Error(std::string(asked) + " needs the references ranking, but " + std::string(ranking->source) +
                 " is declarations");
  }
  // "off" lifts the MCP tool's default limit as well.
  if (auto text = value_of("BREVLO_MAX_FILE_MB")) {
    auto megabytes = whole_number(*text, std::numeric_limits<std::uint64_t>::max() / kBytesPerMegabyte);
    if (*text == "off") {
      settings.largest_file_bytes = std::numeric_limits<std::uint64_t>::max();
    } else if (megabytes && *megabytes > 0) {
      settings.largest_file_bytes = *megabytes * kBytesPerMegabyte;
    } else {
      return refused("BREVLO_MAX_FILE_MB", *text, "expected a whole number of megabytes, at least 1, or off");
    }
    // The index gets the limit only when the variable is set; otherwise it keeps its own default,
    // and the empty optional tells callers that nothing was chosen.
    settings.index.largest_file_bytes = *settings.largest_file_bytes;
  }
  if (auto text = value_of("BREVLO_CACHE_MB")) {
    auto megabytes = whole_number(*text, std::numeric_limits<std::uint64_t>::max() / kBytesPerMegabyte);
    if (!megabytes) return refused("BREVLO_CACHE_MB", *text, "expected a whole number of megabytes, 0 for no cache");
    settings.cache_bytes = *megabytes * kBytesPerMegabyte;
  }
  if (auto languages = option_or(options.languages, "--languages", "BREVLO_LANGUAGES")) {
    settings.languages = parse_language_selection(languages->text);
    if (!settings.languages) return refused(languages->source, languages->text, expected_languages());
  }
  if (auto format = option_or(options.format, "--format", "BREVLO_FORMAT")) {
    settings.format = map_format_named(format->text);
    if (!settings.format) return refused(format->source, format->text, kExpectedMapFormat);
  }
  if (auto text = value_of("BREVLO_HISTORY")) {
    if (*text != "on" && *text != "off") return refused("BREVLO_HISTORY", *text, "expected on or off");
    settings.history = *text == "on";
  }
  if (Status read = read_disk_cache(value_of, settings.disk_cache); !read) return read.error();
  if (auto text = value_of("BREVLO_WATCH")) {
    if (*text == "on") {
      settings.watch = TreeWatch::Mode::On;
    } else if (*text == "off") {
      settings.watch = TreeWatch::Mode::Off;
    } else {
      return refused("BREVLO_WATCH", *text, "expected on or off");
    }
  }
  return settings;
}

// A focus decides the ranking without a look at settings.ranking, which read_settings has made
// sure is not declarations in that case. An unset history counts as off.
RankingRequest map_ranking(const Settings& settings) {
  const bool history = settings.history.value_or(false);
  if (!settings.focus.empty()) {
    return RankingRequest{.ranking = Ranking::References, .focus = settings.focus, .history = history};
  }
  return RankingRequest{.ranking = settings.ranking.value_or(Ranking::Declarations), .history = history};
}

Result<Settings> read_process_settings(const SettingOptions& options) {
  return read_settings([](const char* name) -> const char* { return std::getenv(name); }, options);
}

}  // namespace brevlo
