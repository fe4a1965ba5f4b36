/*
 * Checks how read_settings turns environment variables and the options of `map` into either a
 * Settings value or an error message. The tests reach it through settings_from, which answers
 * lookups from a map, so a case states its whole environment and leaves the process's own alone.
 * Most tests walk a table of cases: defaults and accepted values first, then the exact text of
 * refusals, then the rules that join several inputs, such as the cache folder, focus against
 * ranking, and options against variables. Where `map` fills in a choice that the settings leave
 * open, the result also goes through map_ranking, which builds the ranking request.
 */
#include "cli/settings.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brevlo {
namespace {

// A name missing from the map yields a null pointer and one mapped to "" yields an empty string,
// as getenv would, so a test can tell unset from empty. The pointers lead into the map's own
// strings. Callers often pass a temporary map, which lives just until the end of the calling
// expression, so they are good for the duration of read_settings and no longer.
Result<Settings> settings_from(const std::map<std::string, std::string>& environment,
                               const SettingOptions& options = {}) {
  return read_settings(
      [&](const char* name) -> const char* {
        auto found = environment.find(name);
        return found == environment.end() ? nullptr : found->second.c_str();
      },
      options);
}

TEST(ReadSettings, DefaultsWhenUnsetOrEmpty) {
  // The value is a switch as well as a label: "unset" leaves the map without entries, while the
  // empty string fills it with variables set to "". Both rounds must give the same defaults.
  for (const std::string& value : {std::string("unset"), std::string()}) {
    std::map<std::string, std::string> environment;
    if (value.empty()) {
      environment = {{"BREVLO_THREADS", ""},  {"BREVLO_RANKING", ""}, {"BREVLO_CACHE_MB", ""},
                     {"BREVLO_LANGUAGES", ""}, {"BREVLO_FOCUS", ""},   {"BREVLO_MENTIONS", ""},
                     {"BREVLO_HISTORY", ""},  {"BREVLO_FORMAT", ""}};
    }
    Result<Settings> settings = settings_from(environment);
    ASSERT_TRUE(settings.ok()) << value;
    // The variable accepts 1 to 1024, so 0 cannot be mistaken for a number the user gave.
    EXPECT_EQ(settings->index.threads, 0u);
    // Unset, not declarations: the MCP tool then ranks by references.
    EXPECT_EQ(settings->ranking, std::nullopt);
    EXPECT_TRUE(settings->focus.empty());
    // The setting itself stays unset; map_ranking is what settles on declarations for `map`. The
    // expected request leaves its other members at their defaults.
    EXPECT_EQ(map_ranking(*settings), RankingRequest{.ranking = Ranking::Declarations});
    // 2^30 bytes, the same as BREVLO_CACHE_MB=1024.
    EXPECT_EQ(settings->cache_bytes, std::uint64_t{1} << 30);
    EXPECT_FALSE(settings->languages.has_value());
    // The optional records that no limit was given, while the index options need a number: the
    // largest one, which no 64-bit file size exceeds.
    EXPECT_FALSE(settings->largest_file_bytes.has_value());
    EXPECT_EQ(settings->index.largest_file_bytes, std::numeric_limits<std::uint64_t>::max());
    // Unset, not off: the MCP tool then reads the history.
    EXPECT_EQ(settings->history, std::nullopt);
    // Unset: `map` writes JSON, the tool its own default.
    EXPECT_EQ(settings->format, std::nullopt);
  }
}

// BREVLO_HISTORY asks `map` (and the plain method) for the history, or tells
// the tool to do without it.
TEST(ReadSettings, History) {
  struct Case {
    const char* value;
    std::optional<bool> history;
    bool map_history;
  } cases[] = {{"on", true, true}, {"off", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The focus makes `map` rank by references, so the history flag is checked on a request of
    // that kind.
    Result<Settings> settings = settings_from({{"BREVLO_HISTORY", c.value}, {"BREVLO_FOCUS", "a.rs"}});
    ASSERT_TRUE(settings.ok());
    EXPECT_EQ(settings->history, c.history);
    EXPECT_EQ(map_ranking(*settings).history, c.map_history);
  }
}

// Each step replaces the whole environment, so a variable set in one step is unset again in the
// next. The thread counts are the two ends of the accepted range.
TEST(ReadSettings, AcceptedValues) {
  Result<Settings> settings =
      settings_from({{"BREVLO_THREADS", "1024"}, {"BREVLO_RANKING", "references"}, {"BREVLO_CACHE_MB", "0"}});
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->index.threads, 1024u);
  EXPECT_EQ(settings->ranking, Ranking::References);
  // A given 0 is kept and means no cache; an empty value gives the default of 2^30 bytes instead.
  EXPECT_EQ(settings->cache_bytes, 0u);

  settings = settings_from({{"BREVLO_THREADS", "1"}, {"BREVLO_RANKING", "declarations"}, {"BREVLO_CACHE_MB", "3"}});
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->index.threads, 1u);
  EXPECT_EQ(settings->ranking, Ranking::Declarations);
  // A megabyte is 2^20 bytes here: 3 becomes 3,145,728.
  EXPECT_EQ(settings->cache_bytes, 3u << 20);

  settings = settings_from({{"BREVLO_MAX_FILE_MB", "16"}});
  ASSERT_TRUE(settings.ok());
  // 16 becomes 16,777,216 bytes, and both places must agree: the optional that tells a limit was
  // given, and the number handed to the index.
  EXPECT_EQ(settings->largest_file_bytes, 16u << 20);
  EXPECT_EQ(settings->index.largest_file_bytes, 16u << 20);
  settings = settings_from({{"BREVLO_MAX_FILE_MB", "off"}});
  ASSERT_TRUE(settings.ok());
  // "off" is a given value, so the optional holds the maximum, whereas with the variable unset it
  // is empty. Code that only compares sizes sees no difference; code that asks whether the user
  // decided does.
  EXPECT_EQ(settings->largest_file_bytes, std::numeric_limits<std::uint64_t>::max());

  settings = settings_from({{"BREVLO_LANGUAGES", "all"}});
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->languages, LanguageSelection::all());
  settings = settings_from({{"BREVLO_LANGUAGES", "go, java"}});
  ASSERT_TRUE(settings.ok());
  // Neither the order of the names nor the space after the comma counts: "go, java" equals
  // "java,go".
  EXPECT_EQ(settings->languages, *parse_language_selection("java,go"));

  // The settings at hand come from the BREVLO_LANGUAGES step, where BREVLO_WATCH is unset, so this
  // is the default.
  EXPECT_EQ(settings->watch, TreeWatch::Mode::On);
  settings = settings_from({{"BREVLO_WATCH", "off"}});
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->watch, TreeWatch::Mode::Off);
  settings = settings_from({{"BREVLO_WATCH", "on"}});
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->watch, TreeWatch::Mode::On);

  // Still unset at this point: the last environment held BREVLO_WATCH alone.
  EXPECT_EQ(settings->format, std::nullopt);
  settings = settings_from({{"BREVLO_FORMAT", "outline"}});
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->format, MapFormat::Outline);
  settings = settings_from({{"BREVLO_FORMAT", "json"}});
  ASSERT_TRUE(settings.ok());
  EXPECT_EQ(settings->format, MapFormat::Json);
}

// A refusal quotes the value, names the variable and ends with what was expected. The comparison
// is on the full text, so rewording a message or adding a language means changing the endings
// below. Words are matched by exact case ("Off", "ON" and "References" fail), numbers take no
// sign, space or suffix, and a single space is a value, not an empty one.
TEST(ReadSettings, RefusedValuesNameTheVariableAndTheValue) {
  const std::string threads = ": expected an integer from 1 to 1024";
  const std::string ranking = ": expected declarations or references";
  const std::string cache = ": expected a whole number of megabytes, 0 for no cache";
  const std::string languages =
      ": expected all or a comma-separated list of typescript, javascript, python, rust, go, java, c, cpp, csharp, "
      "ruby, php";
  const std::string folder = ": expected an absolute path, or off";
  const std::string disk = ": expected a whole number of megabytes, 0 for no cache on disk";
  const std::string largest = ": expected a whole number of megabytes, at least 1, or off";
  // Two kinds of row need explaining. 17592186044416 is 2^44, and 2^44 megabytes of 2^20 bytes
  // make 2^64, one more than 64 bits can hold, so the multiplication must be checked and not just
  // the parsing. The byte \xFF is never valid in UTF-8; the message shows U+FFFD, the bytes EF BF
  // BD, in its place, which keeps the error text valid UTF-8.
  struct Case {
    std::string name;
    std::string value;
    std::string message;
  } cases[] = {
      {"BREVLO_THREADS", "0", "invalid value '0' for BREVLO_THREADS" + threads},
      {"BREVLO_THREADS", "-1", "invalid value '-1' for BREVLO_THREADS" + threads},
      {"BREVLO_THREADS", "abc", "invalid value 'abc' for BREVLO_THREADS" + threads},
      {"BREVLO_THREADS", "1025", "invalid value '1025' for BREVLO_THREADS" + threads},
      {"BREVLO_THREADS", "2x", "invalid value '2x' for BREVLO_THREADS" + threads},
      {"BREVLO_THREADS", " 2", "invalid value ' 2' for BREVLO_THREADS" + threads},
      {"BREVLO_THREADS", "+2", "invalid value '+2' for BREVLO_THREADS" + threads},
      {"BREVLO_THREADS", "99999999999999999999999", "invalid value '99999999999999999999999' for BREVLO_THREADS" + threads},
      {"BREVLO_RANKING", "References", "invalid value 'References' for BREVLO_RANKING" + ranking},
      {"BREVLO_RANKING", "refs\xFF", "invalid value 'refs\xEF\xBF\xBD' for BREVLO_RANKING" + ranking},
      {"BREVLO_CACHE_MB", "-1", "invalid value '-1' for BREVLO_CACHE_MB" + cache},
      {"BREVLO_CACHE_MB", "1.5", "invalid value '1.5' for BREVLO_CACHE_MB" + cache},
      {"BREVLO_CACHE_MB", "17592186044416", "invalid value '17592186044416' for BREVLO_CACHE_MB" + cache},
      {"BREVLO_LANGUAGES", "golang", "invalid value 'golang' for BREVLO_LANGUAGES" + languages},
      {"BREVLO_LANGUAGES", "go,", "invalid value 'go,' for BREVLO_LANGUAGES" + languages},
      {"BREVLO_LANGUAGES", "C++", "invalid value 'C++' for BREVLO_LANGUAGES" + languages},
      {"BREVLO_LANGUAGES", " ", "invalid value ' ' for BREVLO_LANGUAGES" + languages},
      {"BREVLO_LANGUAGES", "ruby\xFF", "invalid value 'ruby\xEF\xBF\xBD' for BREVLO_LANGUAGES" + languages},
      {"BREVLO_CACHE_DIR", "cache", "invalid value 'cache' for BREVLO_CACHE_DIR" + folder},
      {"BREVLO_CACHE_DIR", "./cache", "invalid value './cache' for BREVLO_CACHE_DIR" + folder},
      {"BREVLO_CACHE_DIR", "~/cache", "invalid value '~/cache' for BREVLO_CACHE_DIR" + folder},
      {"BREVLO_CACHE_DIR", "Off", "invalid value 'Off' for BREVLO_CACHE_DIR" + folder},
      {"BREVLO_CACHE_DIR", " /cache", "invalid value ' /cache' for BREVLO_CACHE_DIR" + folder},
      {"BREVLO_MAX_FILE_MB", "0", "invalid value '0' for BREVLO_MAX_FILE_MB" + largest},
      {"BREVLO_MAX_FILE_MB", "1.5", "invalid value '1.5' for BREVLO_MAX_FILE_MB" + largest},
      {"BREVLO_MAX_FILE_MB", "Off", "invalid value 'Off' for BREVLO_MAX_FILE_MB" + largest},
      {"BREVLO_MAX_FILE_MB", "17592186044416", "invalid value '17592186044416' for BREVLO_MAX_FILE_MB" + largest},
      {"BREVLO_HISTORY", "ON", "invalid value 'ON' for BREVLO_HISTORY: expected on or off"},
      {"BREVLO_HISTORY", "1", "invalid value '1' for BREVLO_HISTORY: expected on or off"},
      {"BREVLO_CACHE_DISK_MB", "-1", "invalid value '-1' for BREVLO_CACHE_DISK_MB" + disk},
      {"BREVLO_CACHE_DISK_MB", "1G", "invalid value '1G' for BREVLO_CACHE_DISK_MB" + disk},
      {"BREVLO_CACHE_DISK_MB", "17592186044416", "invalid value '17592186044416' for BREVLO_CACHE_DISK_MB" + disk},
      {"BREVLO_WATCH", "Off", "invalid value 'Off' for BREVLO_WATCH: expected on or off"},
      {"BREVLO_WATCH", "overflow", "invalid value 'overflow' for BREVLO_WATCH: expected on or off"},
      {"BREVLO_FORMAT", "Outline", "invalid value 'Outline' for BREVLO_FORMAT: expected json or outline"},
      {"BREVLO_FORMAT", "text", "invalid value 'text' for BREVLO_FORMAT: expected json or outline"},
  };
  for (const Case& c : cases) {
    // With a single variable in the environment, the message can have no other cause.
    Result<Settings> settings = settings_from({{c.name, c.value}});
    ASSERT_FALSE(settings.ok()) << c.name << "=" << c.value;
    EXPECT_EQ(settings.error().message, c.message);
  }
}

// Where the cache on disk goes: the setting, else XDG_CACHE_HOME when it is
// absolute, else the home's .cache; nowhere without any of them, with "off",
// or with no megabytes for it.
TEST(ReadSettings, TheCacheFolderAndItsCap) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> environment;
    // Empty when nothing is to be cached on disk. A folder from BREVLO_CACHE_DIR is used exactly
    // as given; one found through XDG_CACHE_HOME gets "/brevlo" added, and one found through the
    // home "/.cache/brevlo".
    std::string folder;
    // True just when BREVLO_CACHE_DIR supplied the folder; "off" and an empty value leave it
    // false.
    bool named;
    // Read separately from the folder: with "off" or no usable home it keeps its default although
    // the folder is empty. In the other direction the two are tied, since a capacity of 0 also
    // empties the folder.
    std::uint64_t capacity;
  };
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  const Case cases[] = {
      {"home only", {{"HOME", "/home/u"}}, "/home/u/.cache/brevlo", false, kGiB},
      {"XDG_CACHE_HOME before the home", {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/x/c"}}, "/x/c/brevlo", false, kGiB},
      {"a relative XDG_CACHE_HOME is passed over", {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "c"}},
       "/home/u/.cache/brevlo", false, kGiB},
      {"an empty XDG_CACHE_HOME is passed over", {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", ""}},
       "/home/u/.cache/brevlo", false, kGiB},
      {"no home", {}, "", false, kGiB},
      {"a relative home", {{"HOME", "u"}}, "", false, kGiB},
      {"the setting before both",
       {{"HOME", "/home/u"}, {"XDG_CACHE_HOME", "/x/c"}, {"BREVLO_CACHE_DIR", "/var/cache/b"}}, "/var/cache/b", true,
       kGiB},
      {"an empty setting is unset", {{"HOME", "/home/u"}, {"BREVLO_CACHE_DIR", ""}}, "/home/u/.cache/brevlo", false,
       kGiB},
      {"off", {{"HOME", "/home/u"}, {"BREVLO_CACHE_DIR", "off"}}, "", false, kGiB},
      {"a cap", {{"HOME", "/home/u"}, {"BREVLO_CACHE_DISK_MB", "5"}}, "/home/u/.cache/brevlo", false, 5u << 20},
      {"no megabytes", {{"HOME", "/home/u"}, {"BREVLO_CACHE_DISK_MB", "0"}}, "", false, 0},
      {"BREVLO_CACHE_MB leaves it alone", {{"HOME", "/home/u"}, {"BREVLO_CACHE_MB", "0"}}, "/home/u/.cache/brevlo",
       false, kGiB},
  };
  for (const Case& c : cases) {
    Result<Settings> settings = settings_from(c.environment);
    ASSERT_TRUE(settings.ok()) << c.name;
    EXPECT_EQ(settings->disk_cache.folder, c.folder) << c.name;
    EXPECT_EQ(settings->disk_cache.named, c.named) << c.name;
    EXPECT_EQ(settings->disk_cache.capacity_bytes, c.capacity) << c.name;
  }
}

// BREVLO_FOCUS is split at ':' like PATH, empty parts dropped; names are
// taken from BREVLO_MENTIONS; either asks `map` for the references ranking.
TEST(ReadSettings, FocusAndMentions) {
  // In the second row ":src/a.ts::/abs/b:lib:" splits into six parts, three of them empty, which
  // leaves three paths in their given order. In the free text, "in" is dropped for having two
  // bytes, and parse_budget is kept once, at its first place.
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    std::vector<std::string> paths;
    std::vector<std::string> mentions;
    // Depends on what is left after parsing, not on the variable being set: "::" and "a is 42"
    // leave no path and no name, so the ranking stays at declarations.
    Ranking map_ranking;
  } cases[] = {
      {"one path", {{"BREVLO_FOCUS", "src/app.ts"}}, {"src/app.ts"}, {}, Ranking::References},
      {"several, empty parts dropped", {{"BREVLO_FOCUS", ":src/a.ts::/abs/b:lib:"}}, {"src/a.ts", "/abs/b", "lib"}, {},
       Ranking::References},
      {"only separators", {{"BREVLO_FOCUS", "::"}}, {}, {}, Ranking::Declarations},
      {"mentions as free text", {{"BREVLO_MENTIONS", "fix parse_budget in ContextMap, then parse_budget again"}},
       {}, {"fix", "parse_budget", "ContextMap", "then", "again"}, Ranking::References},
      {"mentions without a name of three bytes", {{"BREVLO_MENTIONS", "a is 42"}}, {}, {}, Ranking::Declarations},
      {"with the references ranking set", {{"BREVLO_FOCUS", "a.ts"}, {"BREVLO_RANKING", "references"}}, {"a.ts"}, {},
       Ranking::References},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Settings> settings = settings_from(c.environment);
    ASSERT_TRUE(settings.ok()) << settings.error().message;
    EXPECT_EQ(settings->focus.paths, c.paths);
    EXPECT_EQ(settings->focus.mentions, c.mentions);
    const RankingRequest request = map_ranking(*settings);
    EXPECT_EQ(request.ranking, c.map_ranking);
    // Holds for an empty focus too: map_ranking passes the focus on as it was read.
    EXPECT_EQ(request.focus, settings->focus);
  }
}

// A focus turns an unset ranking into references, but it does not override declarations asked for
// by name: that pair is refused. When both focus and mentions clash with the ranking, the message
// names BREVLO_FOCUS alone, as the last case shows.
TEST(ReadSettings, FocusWithTheDeclarationsRankingIsAConflict) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string message;
  } cases[] = {
      {{{"BREVLO_FOCUS", "a.ts"}, {"BREVLO_RANKING", "declarations"}},
       "BREVLO_FOCUS needs the references ranking, but BREVLO_RANKING is declarations"},
      {{{"BREVLO_MENTIONS", "Store"}, {"BREVLO_RANKING", "declarations"}},
       "BREVLO_MENTIONS needs the references ranking, but BREVLO_RANKING is declarations"},
      {{{"BREVLO_FOCUS", "a.ts"}, {"BREVLO_MENTIONS", "Store"}, {"BREVLO_RANKING", "declarations"}},
       "BREVLO_FOCUS needs the references ranking, but BREVLO_RANKING is declarations"},
  };
  for (const Case& c : cases) {
    Result<Settings> settings = settings_from(c.environment);
    ASSERT_FALSE(settings.ok()) << c.message;
    EXPECT_EQ(settings.error().message, c.message);
  }
}

// Where git keeps the user's configuration is read with the settings, for
// every walk of the run to use.
TEST(ReadSettings, GitUserEnvironment) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    // HOME comes first, XDG_CONFIG_HOME second. Empty values are passed through unchanged, unlike
    // an empty XDG_CACHE_HOME, which the search for the cache folder skips.
    GitUserEnvironment user;
  } cases[] = {
      {"neither", {}, {}},
      {"both", {{"HOME", "/home/you"}, {"XDG_CONFIG_HOME", "/home/you/.config"}}, {"/home/you", "/home/you/.config"}},
      {"empty ones as they are", {{"HOME", ""}, {"XDG_CONFIG_HOME", ""}}, {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Settings> settings = settings_from(c.environment);
    ASSERT_TRUE(settings.ok()) << settings.error().message;
    EXPECT_EQ(settings->index.user, c.user);
  }
}

// Each option of `map` wins over its variable, whatever the variable holds,
// and a message names what was given: the option, or the variable.
TEST(ReadSettings, OptionsWinOverTheirVariables) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> environment;
    // A variable hidden by its option is not even validated: "best" and "cobol" would be refused
    // on their own, yet these cases succeed. Repeated focus and mention options add up among
    // themselves, so {"a.ts:b", "c"} gives three paths, and the name fetchBook, given twice, is
    // kept once.
    SettingOptions options;
    // Stays unset when just a focus or mentions are given. The step to references is taken later,
    // in map_ranking, so that other callers can still see that no ranking was chosen.
    std::optional<Ranking> ranking;
    std::vector<std::string> paths;
    std::vector<std::string> mentions;
    std::optional<LanguageSelection> languages;
  } cases[] = {
      {"ranking over the variable", {{"BREVLO_RANKING", "declarations"}}, {.ranking = "references"},
       Ranking::References, {}, {}, std::nullopt},
      {"ranking over a refused variable", {{"BREVLO_RANKING", "best"}}, {.ranking = "declarations"},
       Ranking::Declarations, {}, {}, std::nullopt},
      {"the variable when no option is given", {{"BREVLO_RANKING", "references"}}, {}, Ranking::References, {}, {},
       std::nullopt},
      {"focus paths replace the variable's, each split at ':'", {{"BREVLO_FOCUS", "old.ts"}},
       {.focus = {"a.ts:b", "c"}}, std::nullopt, {"a.ts", "b", "c"}, {}, std::nullopt},
      {"mentions read together", {{"BREVLO_MENTIONS", "Old"}}, {.mentions = {"fetchBook", "BookClient fetchBook"}},
       std::nullopt, {}, {"fetchBook", "BookClient"}, std::nullopt},
      {"a focus option lifts a declarations ranking only when the ranking is an option too",
       {{"BREVLO_RANKING", "declarations"}}, {.focus = {"a.ts"}, .ranking = "references"}, Ranking::References,
       {"a.ts"}, {}, std::nullopt},
      {"languages over the variable", {{"BREVLO_LANGUAGES", "cobol"}}, {.languages = "go, java"}, std::nullopt, {}, {},
       parse_language_selection("go,java")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<Settings> settings = settings_from(c.environment, c.options);
    ASSERT_TRUE(settings.ok()) << settings.error().message;
    EXPECT_EQ(settings->ranking, c.ranking);
    EXPECT_EQ(settings->focus.paths, c.paths);
    EXPECT_EQ(settings->focus.mentions, c.mentions);
    EXPECT_EQ(settings->languages, c.languages);
  }
  // The same rule for the format: "yaml" in the variable does no harm once the option is there.
  Result<Settings> format = settings_from({{"BREVLO_FORMAT", "yaml"}}, {.format = "outline"});
  ASSERT_TRUE(format.ok()) << format.error().message;
  EXPECT_EQ(format->format, MapFormat::Outline);

  // In a conflict each side is named by its own source, so an option may clash with a variable, in
  // either direction. The last case shows that a bad option is refused even though its variable
  // holds a good value: there is no falling back.
  struct Refusal {
    std::map<std::string, std::string> environment;
    SettingOptions options;
    std::string message;
  } refusals[] = {
      {{}, {.focus = {"a.ts"}, .ranking = "declarations"},
       "--focus needs the references ranking, but --ranking is declarations"},
      {{{"BREVLO_RANKING", "declarations"}}, {.mentions = {"Store"}},
       "--mentions needs the references ranking, but BREVLO_RANKING is declarations"},
      {{{"BREVLO_FOCUS", "a.ts"}}, {.ranking = "declarations"},
       "BREVLO_FOCUS needs the references ranking, but --ranking is declarations"},
      {{}, {.ranking = "best"}, "invalid value 'best' for --ranking: expected declarations or references"},
      {{}, {.languages = "cobol"},
       "invalid value 'cobol' for --languages: expected all or a comma-separated list of typescript, javascript, "
       "python, rust, go, java, c, cpp, csharp, ruby, php"},
      {{{"BREVLO_FORMAT", "outline"}}, {.format = "yaml"}, "invalid value 'yaml' for --format: expected json or outline"},
  };
  for (const Refusal& r : refusals) {
    Result<Settings> settings = settings_from(r.environment, r.options);
    ASSERT_FALSE(settings.ok()) << r.message;
    EXPECT_EQ(settings.error().message, r.message);
  }
}

}  // namespace
}  // namespace brevlo
