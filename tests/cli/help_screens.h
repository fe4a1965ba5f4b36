/*
 * Holds the exact text of four help screens and of the hint line as strings that tests can compare
 * with what the program prints, blanks and line feeds included. The screens are written out whole
 * instead of being joined from shared pieces, so a setting that appears on several of them has its
 * line repeated, and a change of wording has to be made in each place. Being inline, the constants
 * can be included by several sources of one test binary without a clash of definitions.
 */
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
    "  -h, --help  Print help\n"
    "\n"
    "Environment:\n"
    "  BREVLO_RANKING        declarations or references (--ranking)\n"
    "  BREVLO_LANGUAGES      all, or a comma-separated list (--languages)\n"
    "  BREVLO_FOCUS          paths worked on, ':'-separated (--focus)\n"
    "  BREVLO_MENTIONS       names or text of the task (--mentions)\n"
    "  BREVLO_THREADS        parsing threads, 1 to 1024 [default: the CPUs available]\n"
    "  BREVLO_CACHE_DIR      the cache folder, or off [default: ~/.cache/brevlo]\n"
    "  BREVLO_CACHE_DISK_MB  the cache's cap on disk, MiB [default: 1024]\n"
    "  BREVLO_CACHE_MB       the server's cache in memory, MiB [default: 1024]\n"
    "  BREVLO_WATCH          the server watches the trees it keeps, on or off [default: on]\n"
    "  BREVLO_HISTORY        git history in the references ranking, on or off [default: off; the tool: on]\n"
    "  BREVLO_FORMAT         json or outline (--format) [default: json; the tool: outline]\n";

// The first line is the same sentence as the map entry in kTopHelp's command list, so the two
// change together. The environment lines are those of kTopHelp in the same order, less
// BREVLO_CACHE_MB and BREVLO_WATCH, which concern the server. Options without a short letter are
// indented by six blanks to line their dashes up with the rest, and --json, having no description,
// ends without trailing blanks.
inline const std::string kMapHelp =
    "Generate a context map for the current directory\n"
    "\n"
    "Usage: brevlo map [OPTIONS] [PATH]\n"
    "\n"
    "Arguments:\n"
    "  [PATH]  The directory to map, as --path gives it\n"
    "\n"
    "Options:\n"
    "  -p, --path <PATH>            [default: .]\n"
    "  -j, --json\n"
    "  -b, --budget <BUDGET>        [default: 32000]\n"
    "  -h, --help                   Print help\n"
    "      --focus <PATHS>          Paths worked on, ':'-separated; ranks by references\n"
    "      --mentions <TEXT>        Names or text of the task; ranks by references\n"
    "      --ranking <RANKING>      declarations or references [default: declarations]\n"
    "      --languages <LANGUAGES>  all, or a comma-separated list such as rust,go\n"
    "      --format <FORMAT>        json or outline [default: json]\n"
    "\n"
    "Environment:\n"
    "  BREVLO_RANKING        declarations or references (--ranking)\n"
    "  BREVLO_LANGUAGES      all, or a comma-separated list (--languages)\n"
    "  BREVLO_FOCUS          paths worked on, ':'-separated (--focus)\n"
    "  BREVLO_MENTIONS       names or text of the task (--mentions)\n"
    "  BREVLO_THREADS        parsing threads, 1 to 1024 [default: the CPUs available]\n"
    "  BREVLO_CACHE_DIR      the cache folder, or off [default: ~/.cache/brevlo]\n"
    "  BREVLO_CACHE_DISK_MB  the cache's cap on disk, MiB [default: 1024]\n"
    "  BREVLO_HISTORY        git history in the references ranking, on or off [default: off; the tool: on]\n"
    "  BREVLO_FORMAT         json or outline (--format) [default: json; the tool: outline]\n";

// Compared with kTopHelp, the environment lines lack BREVLO_FOCUS and BREVLO_MENTIONS, but keep
// the two server settings that kMapHelp drops. Descriptions start two blanks after the longest
// name, BREVLO_CACHE_DISK_MB, in all three lists, so a longer name would move the whole column.
inline const std::string kMcpHelp =
    "Start the MCP server\n"
    "\n"
    "Usage: brevlo mcp\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n"
    "\n"
    "Environment:\n"
    "  BREVLO_RANKING        declarations or references (--ranking)\n"
    "  BREVLO_LANGUAGES      all, or a comma-separated list (--languages)\n"
    "  BREVLO_THREADS        parsing threads, 1 to 1024 [default: the CPUs available]\n"
    "  BREVLO_CACHE_DIR      the cache folder, or off [default: ~/.cache/brevlo]\n"
    "  BREVLO_CACHE_DISK_MB  the cache's cap on disk, MiB [default: 1024]\n"
    "  BREVLO_CACHE_MB       the server's cache in memory, MiB [default: 1024]\n"
    "  BREVLO_WATCH          the server watches the trees it keeps, on or off [default: on]\n"
    "  BREVLO_HISTORY        git history in the references ranking, on or off [default: off; the tool: on]\n"
    "  BREVLO_FORMAT         json or outline (--format) [default: json; the tool: outline]\n";

// Unlike the other screens, this one has neither an Options nor an Environment section.
inline const std::string kHelpHelp =
    "Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Usage: brevlo help [COMMAND]...\n"
    "\n"
    "Arguments:\n"
    "  [COMMAND]...  Print help for the subcommand(s)\n";

// The line feed belongs to the value, so an expected text that ends with the hint needs none
// added.
inline const std::string kHint = "For more information, try '--help'.\n";

}  // namespace brevlo::testing
