#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "cli/settings.h"
#include "common/error.h"

namespace brevlo {

// `map`: index `path` (the argument's bytes, unchanged) under `budget` tokens,
// with what `options` says of the settings.
struct Map {
  std::string path;
  bool json = false;
  std::uint64_t budget = 0;
  SettingOptions options = {};

  bool operator==(const Map&) const = default;
};

// `mcp`: serve JSON-RPC on the standard streams.
struct Mcp {
  bool operator==(const Mcp&) const = default;
};

using CliCommand = std::variant<Map, Mcp>;

// The decoded command line.
struct Cli {
  CliCommand command;

  bool operator==(const Cli&) const = default;
};

// What the parser matched, keyed by argument id ("path", "json", "budget",
// "focus"...), before it becomes a Cli.
using MatchedValue = std::variant<std::string, bool, std::uint64_t, std::vector<std::string>>;
struct ArgMatches {
  std::optional<std::string> subcommand;
  std::map<std::string, MatchedValue, std::less<>> values;
  std::set<std::string, std::less<>> positionals_taken;  // ids whose value a word gave
};

// The Cli of a match. Fails with "the following required argument was not
// provided: {id}", "the subcommand '{name}' wasn't recognized" or "a
// subcommand is required but one was not provided".
Result<Cli> decode_cli(const ArgMatches& matches);

// Whether the parser's screens may carry escape sequences, per stream.
struct ParserStyling {
  bool on_stdout = false;
  bool on_stderr = false;
};

// Text that the command line asks for instead of a command: help, or an error
// report. `fd` is 1 or 2.
struct CommandLineExit {
  int status = 0;
  int fd = 1;
  std::string text;

  bool operator==(const CommandLineExit&) const = default;
};

// Parses the process arguments (the first is the invocation path). Budget
// texts go through parse_budget here, so a refused budget is a command-line
// error (status 2) before anything runs.
std::variant<Cli, CommandLineExit> parse_command_line(const std::vector<std::string>& args, ParserStyling styling);

}  // namespace brevlo
