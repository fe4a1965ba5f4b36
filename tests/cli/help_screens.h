#pragma once

#include <string>

namespace brevlo::testing {

// The help screens as a user reads them, unstyled, under the name "brevlo".

inline const std::string kTopHelp =
    "High-performance codebase indexer for AI agents\n"
    "\n"
    "Usage: brevlo <COMMAND>\n"
    "\n"
    "Commands:\n"
    "  map   Generate a context map for the current directory\n"
    "  mcp   Start the MCP server\n"
    "  help  Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

inline const std::string kMapHelp =
    "Generate a context map for the current directory\n"
    "\n"
    "Usage: brevlo map [OPTIONS]\n"
    "\n"
    "Options:\n"
    "  -p, --path <PATH>      [default: .]\n"
    "  -j, --json\n"
    "  -b, --budget <BUDGET>  [default: 32000]\n"
    "  -h, --help             Print help\n";

inline const std::string kMcpHelp =
    "Start the MCP server\n"
    "\n"
    "Usage: brevlo mcp\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

inline const std::string kHelpHelp =
    "Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Usage: brevlo help [COMMAND]...\n"
    "\n"
    "Arguments:\n"
    "  [COMMAND]...  Print help for the subcommand(s)\n";

inline const std::string kHint = "For more information, try '--help'.\n";

}  // namespace brevlo::testing
