/*
 * Runs argument lists through parse_command_line and compares the exit status, both output texts
 * and the decoded command with tables of expected results. parse() puts a program path in front of
 * the words and flattens the returned variant into an Outcome, which check() compares with a Row.
 * report() and map() build the expected error text and the expected command, so that a row states
 * only what sets it apart. The last test skips the parser and hands decode_cli matches built by
 * hand.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "cli/help_screens.h"

namespace brevlo {
namespace {

using namespace brevlo::testing;

// An error report: the first line, an optional tip, an optional usage line, the hint.
std::string report(const std::string& message, const std::string& tip, const std::string& usage) {
  // The message is copied as it is, so it may itself span lines, as the one for a missing
  // subcommand does with its list of subcommands.
  std::string text = "error: " + message + "\n";
  // Each optional part brings its own blank line in front, so leaving one out leaves no gap
  // behind.
  if (!tip.empty()) text += "\n  tip: " + tip + "\n";
  // An empty usage drops the whole line. The rows for missing values and for most refused values
  // rely on this, since those errors carry no usage line.
  if (!usage.empty()) text += "\nUsage: " + usage + "\n";
  return text + "\n" + kHint;
}

struct Row {
  // Used only to trace a failure back to its row; it never reaches the parser.
  std::string name;
  std::vector<std::string> args;  // after the program path
  // 0 for a command or requested help, 2 for errors and for the bare invocation.
  int status;
  std::string out;
  std::string err;
  // Empty braces in this place give an empty optional, meaning that the parser ended with an exit
  // and no command.
  std::optional<Cli> cli;  // for the rows that run a command
};

// One flat shape for both results of the parser. When a command is parsed, status stays 0 and both
// texts stay empty, so a row for a command also checks that nothing was to be printed.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  std::optional<Cli> cli;
};

// The words are taken by value because the program path is inserted into them. The default styling
// gives plain text, which is what the tables without escape codes expect.
Outcome parse(std::vector<std::string> args, ParserStyling styling = {}, std::string program = "/usr/bin/brevlo") {
  args.insert(args.begin(), program);
  Outcome outcome;
  std::variant<Cli, CommandLineExit> parsed = parse_command_line(args, styling);
  // A parsed command returns early; past this block the variant holds the exit.
  if (auto* cli = std::get_if<Cli>(&parsed)) {
    outcome.cli = *cli;
    return outcome;
  }
  // The exit only describes what to print. Text for descriptor 1 goes to out and text for any
  // other descriptor to err, so a screen sent to the wrong stream fails on both comparisons.
  const CommandLineExit& exit = std::get<CommandLineExit>(parsed);
  outcome.status = exit.status;
  (exit.fd == 1 ? outcome.out : outcome.err) = exit.text;
  return outcome;
}

// These are EXPECT checks, so one wrong row reports all its differing fields and the loop still
// goes on to the next row.
void check(const Row& row, const Outcome& got) {
  SCOPED_TRACE(row.name);
  EXPECT_EQ(got.status, row.status);
  EXPECT_EQ(got.out, row.out);
  EXPECT_EQ(got.err, row.err);
  // Compares the optionals whole: a command where an exit was expected fails, and so does an exit
  // where a command was expected, besides any difference between two commands.
  EXPECT_EQ(got.cli, row.cli);
}

// The expected value of a map command. Settings left out of the last argument keep their defaults,
// so a row also fails if the parser fills in a setting that the arguments did not give.
Cli map(std::string path, bool json, std::uint64_t budget, SettingOptions options = {}) {
  return Cli{Map{std::move(path), json, budget, std::move(options)}};
}

TEST(ParseCommandLine, HelpScreens) {
  // The same top help appears with two outcomes: asked for, it goes to stdout with status 0; with
  // no arguments at all, it goes to stderr with status 2. Help also ends parsing where it is met:
  // "-h map" shows the top screen, not the one for map, and "map -jh" shows the help of map
  // although -j came first.
  const Row rows[] = {
      {"bare invocation: top help as a failure", {}, 2, "", kTopHelp, {}},
      {"--help", {"--help"}, 0, kTopHelp, "", {}},
      {"-h", {"-h"}, 0, kTopHelp, "", {}},
      {"help", {"help"}, 0, kTopHelp, "", {}},
      {"help before a subcommand", {"-h", "map"}, 0, kTopHelp, "", {}},
      {"help map", {"help", "map"}, 0, kMapHelp, "", {}},
      {"map -h", {"map", "-h"}, 0, kMapHelp, "", {}},
      {"map --help", {"map", "--help"}, 0, kMapHelp, "", {}},
      {"help after options", {"map", "-j", "-b", "5", "--help"}, 0, kMapHelp, "", {}},
      {"help inside a cluster", {"map", "-jh"}, 0, kMapHelp, "", {}},
      {"help mcp", {"help", "mcp"}, 0, kMcpHelp, "", {}},
      {"mcp -h", {"mcp", "-h"}, 0, kMcpHelp, "", {}},
      {"mcp --help", {"mcp", "--help"}, 0, kMcpHelp, "", {}},
      {"help help", {"help", "help"}, 0, kHelpHelp, "", {}},
  };
  for (const Row& row : rows) check(row, parse(row.args));
}

TEST(ParseCommandLine, Commands) {
  // An option's value may be the next word, follow "=", or be attached to a short name. In a
  // cluster the first letter that takes a value claims the rest: "-jp=x" sets json, then gives
  // path the value "x" without the "=". Only the first "=" separates, so "--path=a=b" yields
  // "a=b". The suffix k multiplies by 1000, so "8k" is 8000, and 18446744073709551615 is the
  // largest value of 64 bits. Paths keep their bytes even when they are not UTF-8.
  const Row rows[] = {
      {"map defaults", {"map"}, 0, "", "", map(".", false, 32000)},
      {"short forms", {"map", "-p", "src", "-j", "-b", "8k"}, 0, "", "", map("src", true, 8000)},
      {"long forms", {"map", "--path", "src", "--json", "--budget", "8k"}, 0, "", "", map("src", true, 8000)},
      {"long forms with =", {"map", "--path=src", "--budget=8k"}, 0, "", "", map("src", false, 8000)},
      {"values attached to short names", {"map", "-psrc", "-b8k"}, 0, "", "", map("src", false, 8000)},
      {"short value after =", {"map", "-p=src", "-b=7"}, 0, "", "", map("src", false, 7)},
      {"cluster ending in an option", {"map", "-jb", "5"}, 0, "", "", map(".", true, 5)},
      {"cluster with attached value", {"map", "-jp=x"}, 0, "", "", map("x", true, 32000)},
      {"options in any order", {"map", "-b", "9", "-j", "-p", "a"}, 0, "", "", map("a", true, 9)},
      {"a lone dash is a path", {"map", "-p", "-"}, 0, "", "", map("-", false, 32000)},
      {"path that is not UTF-8", {"map", "-p", "d\xff\xfe"}, 0, "", "", map("d\xff\xfe", false, 32000)},
      {"path with =", {"map", "--path=a=b"}, 0, "", "", map("a=b", false, 32000)},
      {"budget with white space and capital K", {"map", "-b", " 8K "}, 0, "", "", map(".", false, 8000)},
      {"largest budget", {"map", "-b", "18446744073709551615"}, 0, "", "", map(".", false, 18446744073709551615u)},
      {"-- after map", {"map", "--"}, 0, "", "", map(".", false, 32000)},
      {"path as a word", {"map", "src"}, 0, "", "", map("src", false, 32000)},
      {"path as a word after options", {"map", "-j", "-b", "8k", "src"}, 0, "", "", map("src", true, 8000)},
      {"path as a word before options", {"map", "src", "-j"}, 0, "", "", map("src", true, 32000)},
      {"word after -- is a path", {"map", "--", "-x"}, 0, "", "", map("-x", false, 32000)},
      {"path word that is not UTF-8", {"map", "d\xff"}, 0, "", "", map("d\xff", false, 32000)},
      {"ranking and languages", {"map", "--ranking", "references", "--languages=go, java"}, 0, "", "",
       map(".", false, 32000, {.ranking = "references", .languages = "go, java"})},
      {"format", {"map", "--format", "outline", "-j"}, 0, "", "", map(".", true, 32000, {.format = "outline"})},
      {"focus given twice, each kept whole", {"map", "--focus", "a", "--focus=b:c"}, 0, "", "",
       map(".", false, 32000, {.focus = {"a", "b:c"}})},
      {"mentions given twice, empty ones too", {"map", "--mentions", "fetchBook retry", "--mentions="}, 0, "", "",
       map(".", false, 32000, {.mentions = {"fetchBook retry", ""}})},
      {"the agent's profile", {"map", "--ranking", "references", "--languages", "all", "--focus", "src/a.rs", "-b4k", "repo"},
       0, "", "", map("repo", false, 4000, {.focus = {"src/a.rs"}, .ranking = "references", .languages = "all"})},
      {"mcp", {"mcp"}, 0, "", "", Cli{Mcp{}}},
      {"mcp --", {"mcp", "--"}, 0, "", "", Cli{Mcp{}}},
  };
  // Each row is parsed afresh with plain styling, so no state passes from one row to the next.
  for (const Row& row : rows) check(row, parse(row.args));
}

// Errors in the shape of the command line: unknown or surplus words, unknown options, repeats, and
// missing or unwanted values. Every row expects status 2, an empty stdout and no command.
TEST(ParseCommandLine, GrammarErrors) {
  // Used when the error arises before a subcommand is accepted, as with "--json map", where the
  // option belongs to map but stands in front of it.
  const std::string top = "brevlo <COMMAND>";
  // Used for errors inside map. Where a similar option is suggested, the usage line shows that
  // option in place of this general form, with its placeholder if it takes a value: "--pth" leads
  // to "brevlo map --path <PATH>".
  const std::string map_usage = "brevlo map [OPTIONS] [PATH]";
  // The first row spells out its whole text, which pins the blank lines and the hint independently
  // of report(). An empty value counts as missing for --path and --focus, though an empty word
  // after map is an unexpected argument. A next word that looks like an option is not taken as a
  // value either, so "-b -5" reports a missing value. Long and short forms count as one option:
  // "-p a --path b" is a repeat. Repeats are refused even when both values are equal.
  const Row rows[] = {
      {"unrecognized subcommand with a tip", {"mab"}, 2, "",
       "error: unrecognized subcommand 'mab'\n"
       "\n"
       "  tip: a similar subcommand exists: 'map'\n"
       "\n"
       "Usage: brevlo <COMMAND>\n"
       "\n"
       "For more information, try '--help'.\n",
       {}},
      {"several similar subcommands", {"m"}, 2, "",
       report("unrecognized subcommand 'm'", "some similar subcommands exist: 'map', 'mcp'", top), {}},
      {"near miss of help", {"hlp"}, 2, "", report("unrecognized subcommand 'hlp'", "a similar subcommand exists: 'help'", top), {}},
      {"nothing similar", {"index"}, 2, "", report("unrecognized subcommand 'index'", "", top), {}},
      {"help of an unknown subcommand", {"help", "mab"}, 2, "",
       report("unrecognized subcommand 'mab'", "a similar subcommand exists: 'map'", top), {}},
      {"help with an extra word", {"help", "map", "extra"}, 2, "",
       report("unexpected argument 'extra' found", "", "brevlo help [COMMAND]..."), {}},
      {"second word after map", {"map", "a", "extra"}, 2, "", report("unexpected argument 'extra' found", "", map_usage), {}},
      {"second word after --", {"map", "a", "--", "x"}, 2, "", report("unexpected argument 'x' found", "", map_usage), {}},
      {"second word not UTF-8", {"map", "a", "x\xff"}, 2, "",
       report("invalid UTF-8 was detected in one or more arguments", "", map_usage), {}},
      {"empty word", {"map", ""}, 2, "", report("unexpected argument '' found", "", map_usage), {}},
      {"extra word after mcp", {"mcp", "extra"}, 2, "", report("unexpected argument 'extra' found", "", "brevlo mcp"), {}},
      {"path given as an option, then as a word", {"map", "-p", "a", "b"}, 2, "",
       report("the argument '--path <PATH>' cannot be used with '[PATH]'", "", map_usage), {}},
      {"path given as a word, then as an option", {"map", "a", "--path=b"}, 2, "",
       report("the argument '--path <PATH>' cannot be used with '[PATH]'", "", map_usage), {}},
      {"ranking given twice", {"map", "--ranking", "references", "--ranking", "references"}, 2, "",
       report("the argument '--ranking <RANKING>' cannot be used multiple times", "", map_usage), {}},
      {"ranking without its value", {"map", "--ranking"}, 2, "",
       report("a value is required for '--ranking <RANKING>' but none was supplied", "", ""), {}},
      {"empty focus", {"map", "--focus="}, 2, "",
       report("a value is required for '--focus <PATHS>' but none was supplied", "", ""), {}},
      {"focus followed by an option", {"map", "--focus", "-j"}, 2, "",
       report("a value is required for '--focus <PATHS>' but none was supplied", "", ""), {}},
      {"subcommand after --", {"--", "map"}, 2, "", report("unexpected argument 'map' found", "", top), {}},
      {"-- alone", {"--"}, 2, "",
       report("'brevlo' requires a subcommand but one was not provided\n  [subcommands: map, mcp, help]", "", top), {}},
      {"--version", {"--version"}, 2, "", report("unexpected argument '--version' found", "", top), {}},
      {"-V", {"-V"}, 2, "", report("unexpected argument '-V' found", "", top), {}},
      {"map --version", {"map", "--version"}, 2, "", report("unexpected argument '--version' found", "", map_usage), {}},
      {"unknown short option", {"map", "-x"}, 2, "", report("unexpected argument '-x' found", "", map_usage), {}},
      {"unknown short option in a cluster", {"map", "-jx"}, 2, "", report("unexpected argument '-x' found", "", map_usage), {}},
      {"option of map before map", {"--json", "map"}, 2, "", report("unexpected argument '--json' found", "", top), {}},
      {"near miss of --json", {"map", "--jsn"}, 2, "",
       report("unexpected argument '--jsn' found", "a similar argument exists: '--json'", "brevlo map --json"), {}},
      {"near miss of --path shows its value", {"map", "--pth", "x"}, 2, "",
       report("unexpected argument '--pth' found", "a similar argument exists: '--path'", "brevlo map --path <PATH>"), {}},
      {"near miss with a value attached", {"map", "--budgt=5"}, 2, "",
       report("unexpected argument '--budgt' found", "a similar argument exists: '--budget'",
              "brevlo map --budget <BUDGET>"),
       {}},
      {"near miss of --help in mcp", {"mcp", "--hlp"}, 2, "",
       report("unexpected argument '--hlp' found", "a similar argument exists: '--help'", "brevlo mcp --help"), {}},
      {"--json given twice", {"map", "--json", "--json"}, 2, "",
       report("the argument '--json' cannot be used multiple times", "", map_usage), {}},
      {"-j given twice in a cluster", {"map", "-jj"}, 2, "",
       report("the argument '--json' cannot be used multiple times", "", map_usage), {}},
      {"path given twice", {"map", "-p", "a", "--path", "b"}, 2, "",
       report("the argument '--path <PATH>' cannot be used multiple times", "", map_usage), {}},
      {"budget given twice", {"map", "-b", "1", "-b", "1"}, 2, "",
       report("the argument '--budget <BUDGET>' cannot be used multiple times", "", map_usage), {}},
      {"value given to the flag", {"map", "--json=true"}, 2, "",
       report("unexpected value 'true' for '--json' found; no more were expected", "", map_usage), {}},
      {"value given to the short flag", {"map", "-j=true"}, 2, "",
       report("unexpected value 'true' for '--json' found; no more were expected", "", map_usage), {}},
      {"empty value given to the flag", {"map", "--json="}, 2, "",
       report("unexpected value '' for '--json' found; no more were expected", "", map_usage), {}},
      {"value given to help", {"--help=x"}, 2, "",
       report("unexpected value 'x' for '--help' found; no more were expected", "", top), {}},
      {"path without its value", {"map", "--path"}, 2, "",
       report("a value is required for '--path <PATH>' but none was supplied", "", ""), {}},
      {"path followed by an option", {"map", "-p", "--json"}, 2, "",
       report("a value is required for '--path <PATH>' but none was supplied", "", ""), {}},
      {"empty path value", {"map", "-p", ""}, 2, "",
       report("a value is required for '--path <PATH>' but none was supplied", "", ""), {}},
      {"empty path value after =", {"map", "--path="}, 2, "",
       report("a value is required for '--path <PATH>' but none was supplied", "", ""), {}},
      {"budget without its value", {"map", "-b"}, 2, "",
       report("a value is required for '--budget <BUDGET>' but none was supplied", "", ""), {}},
      {"budget that looks like an option", {"map", "-b", "-5"}, 2, "",
       report("a value is required for '--budget <BUDGET>' but none was supplied", "", ""), {}},
  };
  for (const Row& row : rows) check(row, parse(row.args));
}

// Values that are present but refused, for the ranking and the languages as well as the budget.
// The message quotes the value as typed, and there is no usage line unless the fault is invalid
// UTF-8.
TEST(ParseCommandLine, BudgetValueErrors) {
  // An empty budget is refused by the value check, not as a missing value. With "=" a leading dash
  // is accepted as part of the value, so "--budget=-5" gets as far as the number check.
  // 18446744073709552k means 18446744073709552000, which is 385 above the 64-bit limit. Values are
  // checked as they are read, so "-b 0 extra" reports the zero and not the surplus word. Ranking
  // names must match in case, unlike the budget's k.
  const Row rows[] = {
      {"zero", {"map", "-b", "0"}, 2, "",
       "error: invalid value '0' for '--budget <BUDGET>': budget must be greater than zero\n\n" + kHint, {}},
      {"empty", {"map", "-b", ""}, 2, "", report("invalid value '' for '--budget <BUDGET>': budget cannot be empty", "", ""), {}},
      {"white space only", {"map", "--budget", " "}, 2, "",
       report("invalid value ' ' for '--budget <BUDGET>': budget cannot be empty", "", ""), {}},
      {"not a number", {"map", "--budget=abc"}, 2, "",
       report("invalid value 'abc' for '--budget <BUDGET>': invalid budget value: abc", "", ""), {}},
      {"negative after =", {"map", "--budget=-5"}, 2, "",
       report("invalid value '-5' for '--budget <BUDGET>': invalid budget value: -5", "", ""), {}},
      {"too large", {"map", "-b", "18446744073709552k"}, 2, "",
       report("invalid value '18446744073709552k' for '--budget <BUDGET>': budget is too large: 18446744073709552k", "",
              ""),
       {}},
      {"refused before a later grammar error", {"map", "-b", "0", "extra"}, 2, "",
       report("invalid value '0' for '--budget <BUDGET>': budget must be greater than zero", "", ""), {}},
      {"not UTF-8", {"map", "-b", "5\xff"}, 2, "",
       report("invalid UTF-8 was detected in one or more arguments", "", "brevlo map [OPTIONS] [PATH]"), {}},
      {"unknown ranking", {"map", "--ranking", "best"}, 2, "",
       report("invalid value 'best' for '--ranking <RANKING>': expected declarations or references", "", ""), {}},
      {"ranking in capitals", {"map", "--ranking=References"}, 2, "",
       report("invalid value 'References' for '--ranking <RANKING>': expected declarations or references", "", ""),
       {}},
      {"unknown language", {"map", "--languages", "go,cobol"}, 2, "",
       report("invalid value 'go,cobol' for '--languages <LANGUAGES>': expected all or a comma-separated list of "
              "typescript, javascript, python, rust, go, java, c, cpp, csharp, ruby, php",
              "", ""),
       {}},
      {"ranking not UTF-8", {"map", "--ranking", "r\xff"}, 2, "",
       report("invalid UTF-8 was detected in one or more arguments", "", "brevlo map [OPTIONS] [PATH]"), {}},
      {"subcommand not UTF-8", {"m\xff"}, 2, "",
       report("invalid UTF-8 was detected in one or more arguments", "", "brevlo <COMMAND>"), {}},
  };
  for (const Row& row : rows) check(row, parse(row.args));
}

// The name in usage lines comes from the first argument, so a renamed program shows its own name.
TEST(ParseCommandLine, UsageLinesNameTheInvokedFile) {
  struct NameRow {
    std::string program;
    std::string usage;
  };
  // The last path component counts, and a trailing slash is ignored: "./bin/indexer/" gives
  // "indexer". A name in valid UTF-8 is kept, while a name that is not UTF-8, an empty path or "/"
  // falls back to "brevlo".
  const NameRow rows[] = {
      {"/opt/tools/indexer", "indexer"},
      {"indexer", "indexer"},
      {"./bin/indexer/", "indexer"},
      {"/opt/caf\xc3\xa9", "caf\xc3\xa9"},
      {"/opt/bad\xff", "brevlo"},
      {"", "brevlo"},
      {"/", "brevlo"},
  };
  for (const NameRow& row : rows) {
    SCOPED_TRACE(row.program);
    // The first word is taken as the path, so the second one is surplus and brings up the usage
    // line of map.
    EXPECT_EQ(parse({"map", "x", "y"}, {}, row.program).err,
              report("unexpected argument 'y' found", "", row.usage + " map [OPTIONS] [PATH]"));
    // A bare invocation prints the top help as a failure, so its usage line is looked for in err,
    // while the requested help for mcp is looked for in out.
    const Outcome bare = parse({}, {}, row.program);
    // The line breaks on both sides pin the whole line, so a usage line that showed the full
    // program path would not match.
    EXPECT_NE(bare.err.find("\nUsage: " + row.usage + " <COMMAND>\n"), std::string::npos) << bare.err;
    EXPECT_NE(parse({"help", "mcp"}, {}, row.program).out.find("\nUsage: " + row.usage + " mcp\n"), std::string::npos);
  }
}

// Styling is decided for each stream on its own, so help can be plain while errors are styled, or
// the reverse.
TEST(ParseCommandLine, StylesOnlyTheStreamThatAllowsIt) {
  const std::string bold = "\x1b[1m";
  // Bold and underline are two separate sequences in this order; a combined one would look the
  // same on a terminal but fail the comparison.
  const std::string heading = "\x1b[1m\x1b[4m";
  const std::string reset = "\x1b[0m";
  // Only headings, command names, option names and variable names are styled; placeholders,
  // defaults and descriptions stay plain. The padding stands after the reset, so the escape codes
  // do not shift the columns.
  const std::string styled_map_help =
      "Generate a context map for the current directory\n"
      "\n" +
      heading + "Usage:" + reset + " " + bold + "brevlo" + reset + " " + bold + "map" + reset + " [OPTIONS] [PATH]\n" +
      "\n" + heading + "Arguments:" + reset + "\n" +
      "  [PATH]  The directory to map, as --path gives it\n" +
      "\n" + heading + "Options:" + reset + "\n" +
      "  " + bold + "-p" + reset + ", " + bold + "--path" + reset + " <PATH>            [default: .]\n" +
      "  " + bold + "-j" + reset + ", " + bold + "--json" + reset + "\n" +
      "  " + bold + "-b" + reset + ", " + bold + "--budget" + reset + " <BUDGET>        [default: 32000]\n" +
      "  " + bold + "-h" + reset + ", " + bold + "--help" + reset + "                   Print help\n" +
      "      " + bold + "--focus" + reset + " <PATHS>          Paths worked on, ':'-separated; ranks by references\n" +
      "      " + bold + "--mentions" + reset + " <TEXT>        Names or text of the task; ranks by references\n" +
      "      " + bold + "--ranking" + reset + " <RANKING>      declarations or references [default: declarations]\n" +
      "      " + bold + "--languages" + reset + " <LANGUAGES>  all, or a comma-separated list such as rust,go\n" +
      "      " + bold + "--format" + reset + " <FORMAT>        json or outline [default: json]\n" +
      "\n" + heading + "Environment:" + reset + "\n" +
      "  " + bold + "BREVLO_RANKING" + reset + "        declarations or references (--ranking)\n" +
      "  " + bold + "BREVLO_LANGUAGES" + reset + "      all, or a comma-separated list (--languages)\n" +
      "  " + bold + "BREVLO_FOCUS" + reset + "          paths worked on, ':'-separated (--focus)\n" +
      "  " + bold + "BREVLO_MENTIONS" + reset + "       names or text of the task (--mentions)\n" +
      "  " + bold + "BREVLO_THREADS" + reset + "        parsing threads, 1 to 1024 [default: the CPUs available]\n" +
      "  " + bold + "BREVLO_CACHE_DIR" + reset + "      the cache folder, or off [default: ~/.cache/brevlo]\n" +
      "  " + bold + "BREVLO_CACHE_DISK_MB" + reset + "  the cache's cap on disk, MiB [default: 1024]\n" +
      "  " + bold + "BREVLO_HISTORY" + reset + "        git history in the references ranking, on or off [default: off; the tool: on]\n" +
      "  " + bold + "BREVLO_FORMAT" + reset + "         json or outline (--format) [default: json; the tool: outline]\n";
  // The word refused is yellow, the suggestion and its label are green, and the error label is
  // bold red. The quotes stay outside the colour, and each styled piece ends with its own reset so
  // that nothing runs into the text after it.
  const std::string styled_error =
      "\x1b[1m\x1b[31merror:" + reset + " unrecognized subcommand '\x1b[33mmab" + reset + "'\n" +
      "\n" +
      "  \x1b[32mtip:" + reset + " a similar subcommand exists: '\x1b[32mmap" + reset + "'\n" +
      "\n" + heading + "Usage:" + reset + " " + bold + "brevlo" + reset + " <COMMAND>\n" +
      "\n" +
      "For more information, try '" + bold + "--help" + reset + "'.\n";

  // Both streams are styled for these rows, one of which writes to stdout and the other to stderr.
  const Row rows[] = {
      {"help on a styled stdout", {"map", "--help"}, 0, styled_map_help, "", {}},
      {"error on a styled stderr", {"mab"}, 2, "", styled_error, {}},
  };
  for (const Row& row : rows) check(row, parse(row.args, ParserStyling{.on_stdout = true, .on_stderr = true}));

  // Each screen follows the decision for its own stream.
  check({"help with only stderr styled", {"map", "--help"}, 0, kMapHelp, "", {}},
        parse({"map", "--help"}, ParserStyling{.on_stdout = false, .on_stderr = true}));
  // Though its text is a help screen, the bare invocation goes to stderr, so it has to follow
  // on_stderr and come out styled here.
  const Outcome bare = parse({}, ParserStyling{.on_stdout = false, .on_stderr = true});
  EXPECT_EQ(bare.status, 2);
  // Looks for one styled heading only; the plain wording of the screen is compared in full by the
  // HelpScreens test.
  EXPECT_NE(bare.err.find(heading + "Commands:" + reset), std::string::npos) << bare.err;
}

// Calls decode_cli directly, since the parser fills in defaults for path, json and budget, and so
// "map" alone would not show what happens when one of them is absent.
TEST(DecodeCli, ReportsWhatIsMissing) {
  struct DecodeRow {
    std::string name;
    ArgMatches matches;
    std::string message;
  };
  // Builds matches for map with chosen entries left out. The flags say whether an entry exists,
  // not what it holds: json is stored as false and still counts as provided.
  const auto map_matches = [](bool path, bool json, bool budget) {
    ArgMatches matches;
    matches.subcommand = "map";
    if (path) matches.values.emplace("path", std::string("."));
    if (json) matches.values.emplace("json", false);
    if (budget) matches.values.emplace("budget", std::uint64_t{1});
    return matches;
  };
  // A name that decode_cli does not know gets its own message, apart from the one for no
  // subcommand at all.
  ArgMatches unknown;
  unknown.subcommand = "index";
  // The last row leaves out all three entries and expects path to be named, which fixes that path
  // is checked before json and budget.
  const DecodeRow rows[] = {
      {"no subcommand", ArgMatches{}, "a subcommand is required but one was not provided"},
      {"unknown subcommand", unknown, "the subcommand 'index' wasn't recognized"},
      {"no path", map_matches(false, true, true), "the following required argument was not provided: path"},
      {"no json", map_matches(true, false, true), "the following required argument was not provided: json"},
      {"no budget", map_matches(true, true, false), "the following required argument was not provided: budget"},
      {"path checked first", map_matches(false, false, false), "the following required argument was not provided: path"},
  };
  for (const DecodeRow& row : rows) {
    SCOPED_TRACE(row.name);
    Result<Cli> cli = decode_cli(row.matches);
    // Must stop the test here, because the next line reads the error, which is there only when
    // decoding failed.
    ASSERT_FALSE(cli.ok());
    EXPECT_EQ(cli.error().message, row.message);
  }
  // The counterpart with nothing left out: the three entries built above decode to path ".", json
  // false and budget 1, which shows that the failures come from the missing entries and not from
  // the way the matches are built.
  Result<Cli> complete = decode_cli(map_matches(true, true, true));
  ASSERT_TRUE(complete.ok());
  EXPECT_EQ(*complete, map(".", false, 1));
}

}  // namespace
}  // namespace brevlo
