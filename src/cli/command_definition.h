#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/styled_text.h"

namespace brevlo {

// The fixed definition of brevlo's command line, as tables that the parser
// walks and the help screens are drawn from.

enum class ValueKind {
  Help,      // prints the command's help
  Flag,      // takes no value; presence sets true
  Path,      // one non-empty value, kept as the argument's bytes
  Budget,    // one value, converted by parse_budget
  Checked,   // one UTF-8 value, accepted by the argument's `check`
  PathList,  // a non-empty value each time it is given, kept as the argument's bytes
  TextList,  // a value each time it is given, kept as the argument's bytes
};

// Why a value is refused ("expected declarations or references"), or nothing
// when it is accepted.
using ValueCheck = std::optional<std::string> (*)(std::string_view value);

struct ArgSpec {
  std::string_view id;            // key of the matched value
  char short_name;                // '\0' for none
  std::string_view long_name;
  std::string_view value_name;    // shown in angle brackets; never for a flag
  std::string_view default_text;  // applied when absent and shown in the help; empty for none
  std::string_view help_text;
  ValueKind kind;
  ValueCheck check = nullptr;     // for ValueKind::Checked
};

// A word of the command line that is no option: it gives the value of the
// argument `id`, which an option may give instead, but not both.
struct PositionalSpec {
  std::string_view id;
  std::string_view value_name;  // shown in brackets: "[PATH]"
  std::string_view help_text;
};

// An environment variable that a help screen lists after the options.
struct SettingHelp {
  std::string_view variable;
  std::string_view help_text;
};

struct CommandSpec {
  std::string_view name;
  std::string_view about;
  std::span<const ArgSpec> args;  // in the order of the help listing
  std::span<const CommandSpec> subcommands;
  std::span<const PositionalSpec> positionals = {};  // at most one is taken today
  std::span<const SettingHelp> settings = {};
};

// The top command: `brevlo` with its subcommands `map` and `mcp`.
const CommandSpec& top_command();

// The `help` subcommand that the parser adds beside the defined ones.
inline constexpr std::string_view kHelpCommandName = "help";
inline constexpr std::string_view kHelpCommandAbout = "Print this message or the help of the given subcommand(s)";

const CommandSpec* find_subcommand(const CommandSpec& command, std::string_view name);
const ArgSpec* find_long(const CommandSpec& command, std::string_view long_name);
const ArgSpec* find_short(const CommandSpec& command, char short_name);

// The name that usage lines give the program: the last component of the
// invocation path when it is valid UTF-8, otherwise "brevlo".
std::string invocation_name(std::string_view argv0);

// An argument as messages show it: "--json", "--path <PATH>".
void append_arg_display(StyledText& text, const ArgSpec& arg);

// A positional argument as messages show it: "[PATH]".
std::string positional_display(const PositionalSpec& positional);

// "Usage: brevlo <COMMAND>", "Usage: brevlo map [OPTIONS] [PATH]", "Usage: brevlo mcp",
// without a line feed. `subcommand` is null for the top command.
StyledText usage_line(std::string_view name, const CommandSpec* subcommand, bool styled);

// The usage line showing one argument in place of the placeholders, as a tip
// suggests it: "Usage: brevlo map --json".
StyledText usage_line_with(std::string_view name, const CommandSpec* subcommand, const ArgSpec& arg, bool styled);

// "Usage: brevlo help [COMMAND]..."
StyledText help_command_usage_line(std::string_view name, bool styled);

// Help screens, each ending with a line feed. `subcommand` is null for the top command.
std::string help_screen(std::string_view name, const CommandSpec* subcommand, bool styled);
std::string help_command_screen(std::string_view name, bool styled);

}  // namespace brevlo
