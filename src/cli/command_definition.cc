/*
 * Keeps the command line as constant tables and draws the usage lines and help screens from them,
 * so an entry added to a table shows up in the help without further code. The lookups return
 * pointers into these tables, which last for the whole run. A help screen gathers the rows of each
 * section first and then hands them to one routine that aligns the two columns. The program's name
 * is passed in by the caller, since it depends on how the program was invoked.
 */
#include "cli/command_definition.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cli/settings.h"
#include "context_map/map_format.h"
#include "common/utf8.h"
#include "languages/language.h"
#include "ranking/ranking.h"

namespace brevlo {
namespace {

// The sense is turned round here: a name that is recognised gives nothing, and an unknown one
// gives the text of the refusal. The recognised value itself is dropped, because the parser keeps
// the text.
std::optional<std::string> check_ranking(std::string_view text) {
  if (ranking_named(text)) return std::nullopt;
  return std::string(kExpectedRanking);
}

std::optional<std::string> check_format(std::string_view text) {
  if (map_format_named(text)) return std::nullopt;
  return std::string(kExpectedMapFormat);
}

std::optional<std::string> check_languages(std::string_view text) {
  if (parse_language_selection(text)) return std::nullopt;
  return expected_languages();
}

// Shared by the option tables below, so each command answers to both -h and --help. It has no
// value name because help takes no value.
constexpr ArgSpec kHelpArg{"help", 'h', "help", "", "", "Print help", ValueKind::Help};

// The first four keep the help lines they always had. The options after
// them set what the environment's settings set, and win over them; each may
// come from the environment alone, so none has a default applied here.
constexpr ArgSpec kMapArgs[] = {
    {"path", 'p', "path", "PATH", ".", "", ValueKind::Path},
    {"json", 'j', "json", "JSON", "", "", ValueKind::Flag},
    {"budget", 'b', "budget", "BUDGET", "32000", "", ValueKind::Budget},
    kHelpArg,
    {"focus", '\0', "focus", "PATHS", "", "Paths worked on, ':'-separated; ranks by references",
     ValueKind::PathList},
    {"mentions", '\0', "mentions", "TEXT", "", "Names or text of the task; ranks by references",
     ValueKind::TextList},
    {"ranking", '\0', "ranking", "RANKING", "", "declarations or references [default: declarations]",
     ValueKind::Checked, check_ranking},
    {"languages", '\0', "languages", "LANGUAGES", "", "all, or a comma-separated list such as rust,go",
     ValueKind::Checked, check_languages},
    {"format", '\0', "format", "FORMAT", "", "json or outline [default: json]", ValueKind::Checked, check_format},
};
constexpr ArgSpec kHelpOnly[] = {kHelpArg};

// The id is the same as that of --path, so both fill one entry of the matches. The parser also
// passes this id to find_long when both are given and uses the result without a null test, so it
// must remain the long name of an option of the same command.
constexpr PositionalSpec kMapPositionals[] = {
    {"path", "PATH", "The directory to map, as --path gives it"},
};

// The environment's settings, as the help screens end with them.
constexpr SettingHelp kRankingSetting{"BREVLO_RANKING", "declarations or references (--ranking)"};
constexpr SettingHelp kLanguagesSetting{"BREVLO_LANGUAGES", "all, or a comma-separated list (--languages)"};
constexpr SettingHelp kFocusSetting{"BREVLO_FOCUS", "paths worked on, ':'-separated (--focus)"};
constexpr SettingHelp kMentionsSetting{"BREVLO_MENTIONS", "names or text of the task (--mentions)"};
constexpr SettingHelp kThreadsSetting{"BREVLO_THREADS", "parsing threads, 1 to 1024 [default: the CPUs available]"};
constexpr SettingHelp kCacheDirSetting{"BREVLO_CACHE_DIR", "the cache folder, or off [default: ~/.cache/brevlo]"};
constexpr SettingHelp kCacheDiskSetting{"BREVLO_CACHE_DISK_MB", "the cache's cap on disk, MiB [default: 1024]"};
constexpr SettingHelp kCacheMemorySetting{"BREVLO_CACHE_MB", "the server's cache in memory, MiB [default: 1024]"};
constexpr SettingHelp kWatchSetting{"BREVLO_WATCH", "the server watches the trees it keeps, on or off [default: on]"};
constexpr SettingHelp kFormatSetting{"BREVLO_FORMAT",
                                     "json or outline (--format) [default: json; the tool: outline]"};
constexpr SettingHelp kHistorySetting{"BREVLO_HISTORY",
                                      "git history in the references ranking, on or off [default: off; the tool: on]"};

// The top screen lists all the settings; the two tables after it are selections, so a new setting
// has to be added to each list where it should appear.
constexpr SettingHelp kAllSettings[] = {kRankingSetting,  kLanguagesSetting, kFocusSetting,       kMentionsSetting,
                                        kThreadsSetting,  kCacheDirSetting,  kCacheDiskSetting,   kCacheMemorySetting,
                                        kWatchSetting,    kHistorySetting,   kFormatSetting};
// Leaves out the memory cache and the watching of trees, which the help texts give to the server.
constexpr SettingHelp kMapSettings[] = {kRankingSetting,  kLanguagesSetting, kFocusSetting,     kMentionsSetting,
                                        kThreadsSetting,  kCacheDirSetting,  kCacheDiskSetting, kHistorySetting,
                                        kFormatSetting};
// Leaves out BREVLO_FOCUS and BREVLO_MENTIONS, which the map command lists.
constexpr SettingHelp kServerSettings[] = {kRankingSetting,   kLanguagesSetting,   kThreadsSetting, kCacheDirSetting,
                                           kCacheDiskSetting, kCacheMemorySetting, kWatchSetting,   kHistorySetting,
                                           kFormatSetting};

// decode_cli compares these names as literals, so a command added here is parsed but then refused
// until decode_cli knows it as well.
constexpr CommandSpec kSubcommands[] = {
    {"map", "Generate a context map for the current directory", kMapArgs, {}, kMapPositionals, kMapSettings},
    {"mcp", "Start the MCP server", kHelpOnly, {}, {}, kServerSettings},
};

constexpr CommandSpec kTopCommand{
    "brevlo", "High-performance codebase indexer for AI agents", kHelpOnly, kSubcommands, {}, kAllSettings};

// Goes by kind, so a command whose only argument is help, such as mcp, gets no "[OPTIONS]" in its
// usage line.
bool has_options_besides_help(const CommandSpec& command) {
  return std::any_of(command.args.begin(), command.args.end(),
                     [](const ArgSpec& arg) { return arg.kind != ValueKind::Help; });
}

StyledText usage_start(std::string_view name, const CommandSpec* subcommand, bool styled) {
  StyledText text(styled);
  text.heading("Usage:").plain(" ").literal(name);
  if (subcommand != nullptr) text.plain(" ").literal(subcommand->name);
  return text;
}

// One row of a two-column listing: the left column padded to `width`, two
// blanks, the right column; no padding when the right column is empty.
struct ListingRow {
  // Styled text rather than a string, because one cell can mix literal and plain parts, as "-p,
  // --path <PATH>" does.
  StyledText left;
  std::string right;
};

// Needs two passes, since the padding of the first row depends on the widest one. Among map's
// options "    --languages <LANGUAGES>" is widest with 27 characters, so "-p, --path <PATH>" with
// 17 is followed by 27 - 17 + 2 = 12 blanks. The subtraction can't wrap below zero because width
// is the maximum over the same rows.
void append_listing(StyledText& out, std::string_view heading, const std::vector<ListingRow>& rows) {
  std::size_t width = 0;
  for (const ListingRow& row : rows) width = std::max(width, row.left.visible_size());
  out.plain("\n").heading(heading).plain("\n");
  for (const ListingRow& row : rows) {
    out.plain("  ").append(row.left);
    if (!row.right.empty()) out.plain(std::string(width - row.left.visible_size() + 2, ' ')).plain(row.right);
    out.plain("\n");
  }
}

ListingRow option_row(const ArgSpec& arg, bool styled) {
  ListingRow row{StyledText(styled), std::string(arg.help_text)};
  if (arg.short_name != '\0') {
    row.left.literal(std::string{'-', arg.short_name}).plain(", ");
  } else {
    // Four blanks take the place of "-x, ", so the long names line up whether or not an option has
    // a short one.
    row.left.plain("    ");
  }
  append_arg_display(row.left, arg);
  if (!arg.default_text.empty()) {
    // The blank is added only after a help text. --budget has none, so its right column is just
    // "[default: 32000]".
    if (!row.right.empty()) row.right += ' ';
    row.right += "[default: " + std::string(arg.default_text) + "]";
  }
  return row;
}

}  // namespace

const CommandSpec& top_command() { return kTopCommand; }

// Matches the exact name only. "help" is not in the table, so it gives null here and callers test
// for that word themselves.
const CommandSpec* find_subcommand(const CommandSpec& command, std::string_view name) {
  for (const CommandSpec& subcommand : command.subcommands) {
    if (subcommand.name == name) return &subcommand;
  }
  return nullptr;
}

const ArgSpec* find_long(const CommandSpec& command, std::string_view long_name) {
  for (const ArgSpec& arg : command.args) {
    if (arg.long_name == long_name) return &arg;
  }
  return nullptr;
}

const ArgSpec* find_short(const CommandSpec& command, char short_name) {
  for (const ArgSpec& arg : command.args) {
    // Options without a short name hold '\0', so the first test keeps a '\0' passed in from
    // matching one of them.
    if (arg.short_name != '\0' && arg.short_name == short_name) return &arg;
  }
  return nullptr;
}

// Trailing slashes go first, so "/usr/bin/brevlo/" still gives "brevlo". The loop leaves a lone
// "/" in place, whose last component is then empty and falls back to the top command's name.
std::string invocation_name(std::string_view argv0) {
  while (argv0.size() > 1 && argv0.back() == '/') argv0.remove_suffix(1);
  const std::size_t slash = argv0.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? argv0 : argv0.substr(slash + 1);
  // "." and ".." name no file; "/" and "" have no last component.
  if (last.empty() || last == "." || last == ".." || !is_valid_utf8(last)) return std::string(top_command().name);
  return std::string(last);
}

void append_arg_display(StyledText& text, const ArgSpec& arg) {
  text.literal("--" + std::string(arg.long_name));
  // Flags and help take no value, so they are shown without a placeholder.
  if (arg.kind != ValueKind::Flag && arg.kind != ValueKind::Help) {
    text.plain(" <").plain(arg.value_name).plain(">");
  }
}

std::string positional_display(const PositionalSpec& positional) {
  return std::string("[").append(positional.value_name).append("]");
}

StyledText usage_line(std::string_view name, const CommandSpec* subcommand, bool styled) {
  StyledText text = usage_start(name, subcommand, styled);
  if (subcommand == nullptr) {
    text.plain(" <COMMAND>");
  } else if (has_options_besides_help(*subcommand)) {
    text.plain(" [OPTIONS]");
  }
  if (subcommand != nullptr) {
    for (const PositionalSpec& positional : subcommand->positionals) text.plain(" ").plain(positional_display(positional));
  }
  return text;
}

StyledText usage_line_with(std::string_view name, const CommandSpec* subcommand, const ArgSpec& arg, bool styled) {
  StyledText text = usage_start(name, subcommand, styled);
  text.plain(" ");
  append_arg_display(text, arg);
  return text;
}

StyledText help_command_usage_line(std::string_view name, bool styled) {
  StyledText text(styled);
  text.heading("Usage:").plain(" ").literal(name).plain(" ").literal(kHelpCommandName).plain(" [COMMAND]...");
  return text;
}

// The sections come in a fixed order, and those for commands, positionals and settings are left
// out when their table is empty. Options are drawn without such a test, as each command has at
// least help. Every section is measured by its own append_listing call, so the right columns of
// two sections need not line up.
std::string help_screen(std::string_view name, const CommandSpec* subcommand, bool styled) {
  const CommandSpec& command = subcommand != nullptr ? *subcommand : top_command();
  StyledText out(styled);
  out.plain(command.about).plain("\n\n").append(usage_line(name, subcommand, styled)).plain("\n");
  if (!command.subcommands.empty()) {
    std::vector<ListingRow> rows;
    for (const CommandSpec& sub : command.subcommands) {
      rows.push_back({StyledText(styled), std::string(sub.about)});
      rows.back().left.literal(sub.name);
    }
    // The help command is not in the table of subcommands, so its row is added by hand and comes
    // last.
    rows.push_back({StyledText(styled), std::string(kHelpCommandAbout)});
    rows.back().left.literal(kHelpCommandName);
    append_listing(out, "Commands:", rows);
  }
  if (!command.positionals.empty()) {
    std::vector<ListingRow> rows;
    for (const PositionalSpec& positional : command.positionals) {
      rows.push_back({StyledText(styled), std::string(positional.help_text)});
      rows.back().left.plain(positional_display(positional));
    }
    append_listing(out, "Arguments:", rows);
  }
  std::vector<ListingRow> rows;
  for (const ArgSpec& arg : command.args) rows.push_back(option_row(arg, styled));
  append_listing(out, "Options:", rows);
  if (!command.settings.empty()) {
    std::vector<ListingRow> settings;
    for (const SettingHelp& setting : command.settings) {
      settings.push_back({StyledText(styled), std::string(setting.help_text)});
      settings.back().left.literal(setting.variable);
    }
    append_listing(out, "Environment:", settings);
  }
  return out.str();
}

// The help command has no CommandSpec, so its screen is put together here instead of by
// help_screen.
std::string help_command_screen(std::string_view name, bool styled) {
  StyledText out(styled);
  out.plain(kHelpCommandAbout).plain("\n\n").append(help_command_usage_line(name, styled)).plain("\n");
  std::vector<ListingRow> rows;
  rows.push_back({StyledText(styled), "Print help for the subcommand(s)"});
  rows.back().left.plain("[COMMAND]...");
  append_listing(out, "Arguments:", rows);
  return out.str();
}

}  // namespace brevlo
