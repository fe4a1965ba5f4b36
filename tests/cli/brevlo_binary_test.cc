// Runs the built program and compares exit status, standard output and
// standard error exactly.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cli/help_screens.h"
#include "cli/run_binary.h"
#include "context_map/context_map_json.h"
#include "context_map/context_map_outline.h"
#include "indexer/build_context_map.h"
#include "support/source_tree.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using namespace brevlo::testing;

// These three are compared byte for byte with the program's output. The first and third end in the
// same three bytes, EF B8 8F, and the second does not, so dropping or adding that tail makes a
// report comparison fail even if the output looks the same on screen.
const std::string kWorldMap = "\xF0\x9F\x97\xBA\xEF\xB8\x8F";
const std::string kFileFolder = "\xF0\x9F\x93\x81";
const std::string kScissors = "\xE2\x9C\x82\xEF\xB8\x8F";
const std::string kEsc = "\x1b";

// Two directories to map, and a home with no global git excludes in it.
class Fixture {
 public:
  // The three files under sources give the figures the reports expect: all three are scanned, but
  // only a.py has a symbol and counts as indexed, hence "Scanned 3 files" beside "Retained 1/1". A
  // file added here changes the expected text of each test that maps sources.
  Fixture() {
    tree_.make_directory("empty");
    tree_.make_directory("home");
    tree_.write("sources/a.py", "def f():\n    pass\n");
    tree_.write("sources/empty.py", "");
    tree_.write("sources/notes.txt", "hello\n");
  }
  std::string empty() const { return tree_.path("empty"); }
  std::string sources() const { return tree_.path("sources"); }
  std::string home() const { return tree_.path("home"); }
  // Joins a path without needing it to exist. Several tests ask for "missing", which the
  // constructor does not create, to get a root that cannot be resolved.
  std::string path(const std::string& relative) const { return tree_.path(relative); }

 private:
  TempTree tree_;
};

// Built on the first call and then shared by the tests in this process. It is handed out const
// because one test's change would alter the expected output of others; a test that needs other
// files makes its own TempTree.
const Fixture& fixture() {
  static const Fixture instance;
  return instance;
}

// The smallest map: with an empty root it is {"root":"","files":[]}, 22 bytes, the minimum that
// the budget rows of MapOutput count from. The root is pasted in unescaped, so it must hold no
// character that JSON escapes, such as a quote or a backslash.
std::string empty_json(const std::string& root) { return "{\"root\":\"" + root + "\",\"files\":[]}"; }

// a.py gives one function; empty.py gives nothing; notes.txt is no source.
std::string sources_json(const std::string& root) {
  // As in empty_json, the root goes in unescaped. LanguagesSetting uses this text for a tree of
  // its own, so the a.py written there must stay the same as the fixture's.
  return "{\"root\":\"" + root +
         "\",\"files\":[{\"path\":\"a.py\",\"symbols\":[{\"name\":\"f\",\"kind\":\"function\",\"line\":1,"
         "\"signature\":\"def f():\"}]}]}";
}

// Builds the three report lines printed before the map. With colour, each emoji gets its own
// escape sequence before it and a reset right after, so the words that follow stay plain. line3 is
// passed without its newline because its wording varies: normal_line gives the usual one, and a
// row of MapOutput spells out another.
std::string report(const std::string& root, std::uint64_t scanned, const std::string& line3, bool colour = false) {
  const auto emoji = [colour](const std::string& style, const std::string& text) {
    return colour ? kEsc + style + text + kEsc + "[0m" : text;
  };
  return emoji("[1m", kWorldMap) + " Mapping directory: " + root + "\n" + emoji("[34m", kFileFolder) + " Scanned " +
         std::to_string(scanned) + " files.\n" + emoji("[33m", kScissors) + " " + line3 + "\n";
}

// The byte count is that of the map text alone, without the newline printed after it. For
// empty_json("") it says 22 bytes although 23 are written for that line. The parameter is called
// json, but FormatSetting passes an outline too.
std::string normal_line(std::uint64_t retained, std::uint64_t indexed, std::uint64_t tokens, const std::string& json) {
  return "Retained " + std::to_string(retained) + "/" + std::to_string(indexed) + " indexed files under " +
         std::to_string(tokens) + " tokens (" + std::to_string(json.size()) + " bytes).";
}

// One launch and what it must give. Rows are filled by position, so the order of the members is
// part of each table below; the last three have defaults and can be left off. A row that sets
// executable must therefore give cwd and argv0 too, as those in UsageLinesNameTheInvokedFile do
// with an empty cwd.
struct Row {
  std::string name;
  std::vector<std::string> args;  // after the program name
  std::vector<std::string> env;   // besides HOME
  Sink out;
  Sink err;
  int status;
  std::string expected_out;
  std::string expected_err;
  std::string cwd = "";
  // Kept apart from executable because the usage lines follow the name the program was invoked by,
  // which need not be the name of the file that is run.
  std::string argv0 = "brevlo";
  std::string executable = BREVLO_BINARY;
};

// Turns a row into a launch. The row's arguments go after argv0 and its variables after the two
// fixed ones, so a row states only what is particular to it.
Finished run(const Row& row) {
  Launch launch;
  launch.executable = row.executable;
  launch.argv = {row.argv0};
  launch.argv.insert(launch.argv.end(), row.args.begin(), row.args.end());
  // The user's cache folder is never written by a test.
  launch.env = {"HOME=" + fixture().home(), "BREVLO_CACHE_DIR=off"};
  launch.env.insert(launch.env.end(), row.env.begin(), row.env.end());
  launch.cwd = row.cwd;
  launch.out = row.out;
  launch.err = row.err;
  return run_binary(launch);
}

// Uses EXPECT rather than ASSERT, so one wrong stream hides neither the other stream nor the rows
// after it. The trace puts the row's name on each failure; without it, all failures would point at
// the same three lines.
void check(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Finished finished = run(row);
    EXPECT_EQ(finished.status, row.status);
    EXPECT_EQ(finished.out, row.expected_out);
    EXPECT_EQ(finished.err, row.expected_err);
  }
}

constexpr Sink kPipe = Sink::Pipe;
constexpr Sink kTerminal = Sink::Terminal;

// The rows fix how the exit statuses are shared out: 0 for success and for help that was asked
// for, 2 for a command line or setting that is refused, 1 for a root that cannot be resolved.
// Running with no argument prints the same top help, but on standard error and with status 2.
TEST(BrevloBinary, CommandLine) {
  const std::string sources = fixture().sources();
  const std::string missing = fixture().path("missing");
  // The literal "\xFF" "alid" is split because a hex escape takes as many hex digits as follow,
  // and the 'a' of "alid" is one. The invalid byte becomes one U+FFFD, and so does the cut
  // sequence E2 82: one for the whole truncated character, not one for each of its two bytes. The
  // refused settings leave standard output empty, which shows they are checked before anything is
  // printed; --help ignores even a bad setting.
  check({
      {"no argument: top help on stderr", {}, {}, kPipe, kPipe, 2, "", kTopHelp},
      {"--help", {"--help"}, {}, kPipe, kPipe, 0, kTopHelp, ""},
      {"help", {"help"}, {}, kPipe, kPipe, 0, kTopHelp, ""},
      {"help map", {"help", "map"}, {}, kPipe, kPipe, 0, kMapHelp, ""},
      {"map -h", {"map", "-h"}, {}, kPipe, kPipe, 0, kMapHelp, ""},
      {"mcp --help", {"mcp", "--help"}, {}, kPipe, kPipe, 0, kMcpHelp, ""},
      {"budget 0", {"map", "-p", sources, "-b", "0"}, {}, kPipe, kPipe, 2, "",
       "error: invalid value '0' for '--budget <BUDGET>': budget must be greater than zero\n\n" + kHint},
      {"empty budget", {"map", "--budget", ""}, {}, kPipe, kPipe, 2, "",
       "error: invalid value '' for '--budget <BUDGET>': budget cannot be empty\n\n" + kHint},
      {"empty path", {"map", "--path", ""}, {}, kPipe, kPipe, 2, "",
       "error: a value is required for '--path <PATH>' but none was supplied\n\n" + kHint},
      {"the path as a word", {"map", "--json", sources}, {}, kPipe, kPipe, 0, sources_json(sources) + "\n", ""},
      {"a second word", {"map", sources, "extra"}, {}, kPipe, kPipe, 2, "",
       "error: unexpected argument 'extra' found\n\nUsage: brevlo map [OPTIONS] [PATH]\n\n" + kHint},
      {"--version", {"--version"}, {}, kPipe, kPipe, 2, "",
       "error: unexpected argument '--version' found\n\nUsage: brevlo <COMMAND>\n\n" + kHint},
      {"near miss", {"mab"}, {}, kPipe, kPipe, 2, "",
       "error: unrecognized subcommand 'mab'\n\n  tip: a similar subcommand exists: 'map'\n\nUsage: brevlo <COMMAND>\n\n" +
           kHint},
      {"path that does not exist: nothing on stdout", {"map", "-p", missing}, {}, kPipe, kPipe, 1, "",
       "brevlo: failed to resolve root path: " + missing + "\n"},
      {"path with an invalid byte: U+FFFD in the message", {"map", "-p", missing + "/inv\xFF" "alid"}, {}, kPipe,
       kPipe, 1, "", "brevlo: failed to resolve root path: " + missing + "/inv\xEF\xBF\xBD" "alid\n"},
      {"path ending in a truncated sequence", {"map", "-p", missing + "/euro\xE2\x82"}, {}, kPipe, kPipe, 1, "",
       "brevlo: failed to resolve root path: " + missing + "/euro\xEF\xBF\xBD\n"},
      {"mcp ends with its input", {"mcp"}, {}, kPipe, kPipe, 0, "", ""},
      {"a refused setting stops map before any output", {"map", "-p", sources}, {"BREVLO_THREADS=2x"}, kPipe, kPipe,
       2, "", "brevlo: invalid value '2x' for BREVLO_THREADS: expected an integer from 1 to 1024\n"},
      {"and mcp before it reads", {"mcp"}, {"BREVLO_RANKING=best"}, kPipe, kPipe, 2, "",
       "brevlo: invalid value 'best' for BREVLO_RANKING: expected declarations or references\n"},
      {"help is shown whatever the settings", {"--help"}, {"BREVLO_CACHE_MB=lots"}, kPipe, kPipe, 0, kTopHelp, ""},
      {"settings that change nothing in the map", {"map", "-p", sources, "--json"},
       {"BREVLO_THREADS=3", "BREVLO_RANKING=declarations", "BREVLO_CACHE_MB=0"}, kPipe, kPipe, 0,
       sources_json(sources) + "\n", ""},
  });
}

// BREVLO_RANKING chooses the ranking of map, in the report's figures as in
// the JSON; the default is the declarations ranking.
TEST(BrevloBinary, RankingSetting) {
  TempTree tree;
  testing::write_generated_beside_used_module(tree, 1);
  const std::string root = tree.root();
  // The expected maps come from calling the library in this process. The rows thus check that the
  // program passes the ranking and budget on and prints the result unchanged, not what a ranking
  // should choose.
  auto map_json = [&](Ranking ranking) {
    Result<FittedMap> fitted = build_context_map(root, 60, RankingRequest{.ranking = ranking});
    EXPECT_TRUE(fitted.ok());
    return *serialize_context_map(fitted->map);
  };
  const std::string by_declarations = map_json(Ranking::Declarations);
  const std::string by_references = map_json(Ranking::References);
  // If both rankings gave the same map, the rows below would pass whichever one the program used.
  // The budget of 60 tokens is tight enough to make them differ: the references row reports one of
  // two indexed files retained.
  ASSERT_NE(by_declarations, by_references);
  ASSERT_NE(by_references.find("\"helper\""), std::string::npos);
  // Both spellings of the option are tried, "--ranking references" and "--ranking=declarations".
  // The row where the option wins sets the variable to the other ranking, so a program that
  // ignored the option would print by_references and fail.
  check({
      {"unset", {"map", "-p", root, "-b", "60", "--json"}, {}, kPipe, kPipe, 0, by_declarations + "\n", ""},
      {"declarations", {"map", "-p", root, "-b", "60", "--json"}, {"BREVLO_RANKING=declarations"}, kPipe, kPipe, 0,
       by_declarations + "\n", ""},
      {"references", {"map", "-p", root, "-b", "60"}, {"BREVLO_RANKING=references"}, kPipe, kPipe, 0,
       report(root, 3, normal_line(1, 2, 60, by_references)) + by_references + "\n", ""},
      {"refused", {"map", "-p", root}, {"BREVLO_RANKING=reference"}, kPipe, kPipe, 2, "",
       "brevlo: invalid value 'reference' for BREVLO_RANKING: expected declarations or references\n"},
      {"the option", {"map", root, "-b", "60", "--json", "--ranking", "references"}, {}, kPipe, kPipe, 0,
       by_references + "\n", ""},
      {"the option wins over the setting", {"map", root, "-b", "60", "--json", "--ranking=declarations"},
       {"BREVLO_RANKING=references"}, kPipe, kPipe, 0, by_declarations + "\n", ""},
      {"the option refused", {"map", root, "--ranking", "reference"}, {}, kPipe, kPipe, 2, "",
       "error: invalid value 'reference' for '--ranking <RANKING>': expected declarations or references\n\n" + kHint},
  });
}

// BREVLO_FORMAT and --format choose the text map prints, which the budget
// counts: an outline at one budget holds more than the JSON; unset, the JSON
// as it always was.
TEST(BrevloBinary, FormatSetting) {
  TempTree tree;
  // Six files of the same shape, so how many are retained depends on how many bytes the format
  // spends on each.
  for (int i = 0; i < 6; ++i) {
    tree.write("m" + std::to_string(i) + ".py", "def handler_" + std::to_string(i) + "(request, response):\n    pass\n");
  }
  const std::string root = tree.root();
  // The format is given to the builder and not just to the writer, because the budget is measured
  // on the text of that format; a map fitted as JSON and then written as an outline would hold too
  // few files. A failed build is reported and gives an empty map, so the lines after it do not
  // read a missing value.
  auto fitted = [&](MapFormat format) {
    Result<FittedMap> map = build_context_map(root, 80, {}, {}, LanguageSelection::first_languages(), format);
    EXPECT_TRUE(map.ok());
    return map.ok() ? std::move(*map) : FittedMap{};
  };
  const FittedMap json_map = fitted(MapFormat::Json);
  const FittedMap outline_map = fitted(MapFormat::Outline);
  const std::string json = *serialize_context_map(json_map.map);
  const std::string outline = write_outline(outline_map.map);
  ASSERT_GT(outline_map.stats.retained_files, json_map.stats.retained_files);
  // 320 bytes is the budget of 80 tokens at four bytes a token, the same rate by which 5 tokens
  // make 20 bytes in MapOutput.
  ASSERT_LE(outline.size(), 320u);
  ASSERT_TRUE(outline.starts_with(root + "\nm"));
  // The tail shared by the messages for the variable and for the option. It ends in a newline
  // already, so the option's row adds just one more to get the blank line before the hint.
  const std::string expected = ": expected json or outline\n";
  // The rows with --json that still expect an outline show what that flag does: it leaves out the
  // report, while the format comes from --format or BREVLO_FORMAT. The values are case-sensitive,
  // so "Outline" is refused.
  check({
      {"unset", {"map", "-p", root, "-b", "80", "--json"}, {}, kPipe, kPipe, 0, json + "\n", ""},
      {"json", {"map", "-p", root, "-b", "80", "--json"}, {"BREVLO_FORMAT=json"}, kPipe, kPipe, 0, json + "\n", ""},
      {"outline, with the report", {"map", "-p", root, "-b", "80"}, {"BREVLO_FORMAT=outline"}, kPipe, kPipe, 0,
       report(root, 6, normal_line(outline_map.stats.retained_files, 6, 80, outline)) + outline + "\n", ""},
      {"the option", {"map", root, "-b", "80", "--json", "--format", "outline"}, {}, kPipe, kPipe, 0,
       outline + "\n", ""},
      {"the option wins over the setting", {"map", root, "-b", "80", "--json", "--format=json"},
       {"BREVLO_FORMAT=outline"}, kPipe, kPipe, 0, json + "\n", ""},
      {"refused by map", {"map", "-p", root}, {"BREVLO_FORMAT=text"}, kPipe, kPipe, 2, "",
       "brevlo: invalid value 'text' for BREVLO_FORMAT" + expected},
      {"refused by mcp before it reads", {"mcp"}, {"BREVLO_FORMAT=Outline"}, kPipe, kPipe, 2, "",
       "brevlo: invalid value 'Outline' for BREVLO_FORMAT" + expected},
      {"the option refused", {"map", root, "--format", "yaml"}, {}, kPipe, kPipe, 2, "",
       "error: invalid value 'yaml' for '--format <FORMAT>'" + expected + "\n" + kHint},
  });
}

// BREVLO_LANGUAGES chooses the languages map reads; unset, a tree holding
// files of the other languages maps exactly as it did before they came.
TEST(BrevloBinary, LanguagesSetting) {
  TempTree tree;
  // One file for each case: Python is among the languages read by default, while Go, a C header
  // and Java have to be asked for. Each declares a name of its own, so finding that name in a map
  // shows that its file was read.
  tree.write("a.py", "def f():\n    pass\n");
  tree.write("cmd/main.go", "package main\n\nfunc Run() {}\n");
  tree.write("include/list.h", "struct list { struct list *next; };\n");
  tree.write("src/Cart.java", "class Cart { void add() {} }\n");
  const std::string root = tree.root();
  auto map_json = [&](const char* languages) {
    Result<FittedMap> fitted = build_context_map(root, 32000, {}, {}, *parse_language_selection(languages));
    EXPECT_TRUE(fitted.ok());
    return *serialize_context_map(fitted->map);
  };
  // The same a.py as the fixture's, and nothing from the other three files. They still count as
  // scanned, so the report for the default languages says 4 files scanned but 1/1 indexed, against
  // 4/4 with "all".
  const std::string python_only = sources_json(root);
  const std::string every = map_json("all");
  const std::string go_and_c = map_json("go,c");
  // These checks make sure the expected maps differ as the rows need: "all" holds the Java class,
  // while "go,c" holds the Go function and the C struct but not the class. Otherwise a selection
  // that was ignored could go unnoticed.
  ASSERT_NE(every.find("\"Cart\""), std::string::npos);
  ASSERT_NE(go_and_c.find("\"Run\""), std::string::npos);
  ASSERT_NE(go_and_c.find("\"list\""), std::string::npos);
  ASSERT_EQ(go_and_c.find("\"Cart\""), std::string::npos);
  const std::string expected = ": expected all or a comma-separated list of typescript, javascript, python, rust, go, "
                               "java, c, cpp, csharp, ruby, php\n";
  // An empty variable counts as unset, and a space after a comma is allowed: "go, c" must give the
  // map built from "go,c". One unknown name refuses the whole list, as "go,kotlin" does although
  // go is known, and "All" is refused for its capital.
  check({
      {"unset", {"map", "-p", root}, {}, kPipe, kPipe, 0,
       report(root, 4, normal_line(1, 1, 32000, python_only)) + python_only + "\n", ""},
      {"empty", {"map", "-p", root, "--json"}, {"BREVLO_LANGUAGES="}, kPipe, kPipe, 0, python_only + "\n", ""},
      {"the first languages by name", {"map", "-p", root, "--json"},
       {"BREVLO_LANGUAGES=typescript,javascript,python,rust"}, kPipe, kPipe, 0, python_only + "\n", ""},
      {"all", {"map", "-p", root}, {"BREVLO_LANGUAGES=all"}, kPipe, kPipe, 0,
       report(root, 4, normal_line(4, 4, 32000, every)) + every + "\n", ""},
      {"a list", {"map", "-p", root, "--json"}, {"BREVLO_LANGUAGES=go, c"}, kPipe, kPipe, 0, go_and_c + "\n", ""},
      {"refused by map", {"map", "-p", root}, {"BREVLO_LANGUAGES=go,kotlin"}, kPipe, kPipe, 2, "",
       "brevlo: invalid value 'go,kotlin' for BREVLO_LANGUAGES" + expected},
      {"refused by mcp before it reads", {"mcp"}, {"BREVLO_LANGUAGES=All"}, kPipe, kPipe, 2, "",
       "brevlo: invalid value 'All' for BREVLO_LANGUAGES" + expected},
      {"the option wins over the setting", {"map", root, "--json", "--languages", "go, c"}, {"BREVLO_LANGUAGES=all"},
       kPipe, kPipe, 0, go_and_c + "\n", ""},
      {"the option refused", {"map", root, "--languages=go,kotlin"}, {}, kPipe, kPipe, 2, "",
       "error: invalid value 'go,kotlin' for '--languages <LANGUAGES>'" + expected + "\n" + kHint},
  });
}

// BREVLO_FOCUS and BREVLO_MENTIONS focus map's references ranking; a focus
// path that is missing or outside the root, or a focus with the
// declarations ranking, stops map with one line and status 2.
TEST(BrevloBinary, FocusSettings) {
  TempTree tree;
  testing::write_generated_beside_used_module(tree, 1);
  // A third file beside the generated pair gives the focus something to move the map towards. It
  // declares two functions, so a mention can name one of them, helperTwo, rather than the whole
  // file.
  tree.write("src/extra.ts", "export function helperOne() {}\nexport function helperTwo() { helperOne(); }\n");
  const std::string root = tree.root();
  auto map_json = [&](Focus focus) {
    Result<FittedMap> fitted =
        build_context_map(root, 60, RankingRequest{.ranking = Ranking::References, .focus = std::move(focus)});
    EXPECT_TRUE(fitted.ok());
    return *serialize_context_map(fitted->map);
  };
  // Relative to the root, as the variable gives it. One row names the same file by its absolute
  // path and must get this same map.
  const std::string on_extra = map_json(Focus{.paths = {"src/extra.ts"}});
  // At this budget the focus has to change the map, or the rows below would pass with the focus
  // ignored.
  ASSERT_NE(on_extra, map_json(Focus{}));
  // The message repeats the path as it was typed, "../", and not what it resolves to, but names
  // the mapped directory in full.
  const std::string outside = "brevlo: focus path is outside the mapped directory " + root + ": ../\n";
  // The rows with just a focus or mentions set no ranking, yet expect a references map: a focus
  // brings that ranking with it, and only declarations asked for by name conflicts. Colons
  // separate focus paths and empty parts are skipped. In the row where the option wins, the
  // variable names a missing file and the run still succeeds, so the losing value is not even
  // checked. Repeated --mentions add up, and the refusal names whichever of variable or option
  // gave the focus.
  check({
      {"a focus", {"map", "-p", root, "-b", "60", "--json"}, {"BREVLO_FOCUS=src/extra.ts"}, kPipe, kPipe, 0,
       on_extra + "\n", ""},
      {"a focus among empty parts, absolute", {"map", "-p", root, "-b", "60", "--json"},
       {"BREVLO_FOCUS=::" + root + "/src/extra.ts:"}, kPipe, kPipe, 0, on_extra + "\n", ""},
      {"mentions", {"map", "-p", root, "-b", "60", "--json"}, {"BREVLO_MENTIONS=helperTwo, in extra"}, kPipe, kPipe,
       0, map_json(Focus{.mentions = {"helperTwo", "extra"}}) + "\n", ""},
      {"missing", {"map", "-p", root}, {"BREVLO_FOCUS=src/extra.ts:src/gone.ts"}, kPipe, kPipe, 2, "",
       "brevlo: focus path not found: src/gone.ts\n"},
      {"outside", {"map", "-p", root, "--json"}, {"BREVLO_FOCUS=../"}, kPipe, kPipe, 2, "", outside},
      {"with the declarations ranking", {"map", "-p", root}, {"BREVLO_FOCUS=src", "BREVLO_RANKING=declarations"},
       kPipe, kPipe, 2, "", "brevlo: BREVLO_FOCUS needs the references ranking, but BREVLO_RANKING is declarations\n"},
      {"the options", {"map", "--focus", "src/extra.ts", "--ranking", "references", "-b", "60", "--json", root}, {},
       kPipe, kPipe, 0, on_extra + "\n", ""},
      {"the focus option wins over the setting", {"map", root, "-b", "60", "--json", "--focus", "src/extra.ts"},
       {"BREVLO_FOCUS=src/gone.ts"}, kPipe, kPipe, 0, on_extra + "\n", ""},
      {"the mentions option, given twice", {"map", root, "-b60", "--json", "--mentions", "helperTwo,", "--mentions=in extra"},
       {}, kPipe, kPipe, 0, map_json(Focus{.mentions = {"helperTwo", "extra"}}) + "\n", ""},
      {"a focus option missing", {"map", root, "--focus", "src/gone.ts"}, {}, kPipe, kPipe, 2, "",
       "brevlo: focus path not found: src/gone.ts\n"},
      {"a focus option with the declarations ranking", {"map", root, "--focus=src"}, {"BREVLO_RANKING=declarations"},
       kPipe, kPipe, 2, "", "brevlo: --focus needs the references ranking, but BREVLO_RANKING is declarations\n"},
  });
}

// Started by hand on a terminal, the server says on standard error what it
// waits for; a client pipes its input and hears nothing of it ("mcp ends
// with its input" above).
TEST(BrevloBinary, McpOnATerminalSaysWhatItWaits) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Copied into a string at once, because ttyname returns a pointer to storage that a later call
  // may overwrite.
  const std::string terminal = ::ttyname(slave);
  // End of input, as Ctrl-D typed at the start of a line gives it.
  ASSERT_EQ(::write(master, "\x04", 1), 1);
  Launch launch;
  launch.executable = BREVLO_BINARY;
  launch.argv = {"brevlo", "mcp"};
  launch.env = {"HOME=" + fixture().home(), "BREVLO_CACHE_DIR=off"};
  // Standard input is given by path. Elsewhere that is a file of requests; here it is the terminal
  // device, which is what makes the server print its notice. The end-of-input byte was written
  // before the launch and waits there, so the server stops by itself instead of blocking the test.
  launch.input = terminal;
  // Both descriptors are closed only after the program has ended; closing the master earlier would
  // hang up the terminal that the server reads from.
  const Finished finished = run_binary(launch);
  ::close(slave);
  ::close(master);
  EXPECT_EQ(finished.status, 0);
  // The notice must stay off standard output, which carries the server's answers and has to hold
  // nothing else.
  EXPECT_EQ(finished.out, "");
  EXPECT_EQ(finished.err, "brevlo mcp: waiting for JSON-RPC requests on standard input, one per line (Ctrl-D ends)\n");
}

TEST(BrevloBinary, UsageLinesNameTheInvokedFile) {
  TempTree bin;
  const std::string copy = bin.path("indexer");
  std::filesystem::copy_file(BREVLO_BINARY, copy);
  // Replaces the mode of the copy with read, write and execute for the owner, so it can be run
  // whatever permissions it was copied with.
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
  // Rewrites the expected help for the copy's name. 13 is the length of "Usage: brevlo", and since
  // the new text does not contain what is searched for, the loop ends. Only the name after "Usage:
  // " changes; any other mention of brevlo in the text must stay.
  const auto renamed = [](std::string text) {
    for (std::size_t at; (at = text.find("Usage: brevlo")) != std::string::npos;) text.replace(at, 13, "Usage: indexer");
    return text;
  };
  // The first three rows pass the copy's full path as argv0 and expect just its last part,
  // "indexer". The last row runs the usual binary under a name ending in the byte FF, which is not
  // valid UTF-8, and the usage line falls back to "brevlo".
  check({
      {"copy, bare", {}, {}, kPipe, kPipe, 2, "", renamed(kTopHelp), "", copy, copy},
      {"copy, help map", {"help", "map"}, {}, kPipe, kPipe, 0, renamed(kMapHelp), "", "", copy, copy},
      {"copy, grammar error", {"map", "w", "x"}, {}, kPipe, kPipe, 2, "",
       "error: unexpected argument 'x' found\n\nUsage: indexer map [OPTIONS] [PATH]\n\n" + kHint, "", copy, copy},
      {"invocation name that is not UTF-8", {"map", "w", "x"}, {}, kPipe, kPipe, 2, "",
       "error: unexpected argument 'x' found\n\nUsage: brevlo map [OPTIONS] [PATH]\n\n" + kHint, "", "/bin/ind\xff"},
  });
}

TEST(BrevloBinary, MapOutput) {
  const std::string sources = fixture().sources();
  // This path must be longer than 18 characters, or the row with budget 10 would have nothing to
  // shorten.
  const std::string empty = fixture().empty();
  const std::string json = sources_json(sources);
  // A cap of 40 bytes leaves 18 for the root text: 15 characters and "...".
  const std::string shortened = empty.substr(0, 15) + "...";
  // The small budgets walk down to the limit at four bytes a token. Ten tokens are 40 bytes, so
  // the root is shortened to fit. Six are 24, which leaves 2 bytes beside the 22 of the empty map,
  // too few even for "...", so the root is dropped. Five are 20, less than the smallest valid map,
  // so the cap is raised to 22 and the third line says so. In "8k" the k stands for 1000, giving
  // 8000 tokens.
  check({
      {"defaults: the current directory, 32000 tokens", {"map"}, {}, kPipe, kPipe, 0,
       report(sources, 3, normal_line(1, 1, 32000, json)) + json + "\n", "", sources},
      {"--json: one line", {"map", "--path", sources, "--json"}, {}, kPipe, kPipe, 0, json + "\n", ""},
      {"short forms", {"map", "-p", sources, "-j", "-b", "8k"}, {}, kPipe, kPipe, 0, json + "\n", ""},
      {"long forms", {"map", "--path=" + sources, "--budget", "8k"}, {}, kPipe, kPipe, 0,
       report(sources, 3, normal_line(1, 1, 8000, json)) + json + "\n", ""},
      {"empty directory", {"map", "-p", empty}, {}, kPipe, kPipe, 0,
       report(empty, 0, normal_line(0, 0, 32000, empty_json(empty))) + empty_json(empty) + "\n", ""},
      {"budget 5: raised cap, empty root", {"map", "-p", sources, "-b", "5"}, {}, kPipe, kPipe, 0,
       kWorldMap + " Mapping directory: \n" + kFileFolder + " Scanned 3 files.\n" + kScissors +
           " Retained 0/1 indexed files within 22 bytes after raising the effective cap from 20 requested bytes to "
           "the minimum valid JSON size.\n" + empty_json("") + "\n",
       ""},
      {"budget 6: normal form", {"map", "-p", sources, "-b", "6"}, {}, kPipe, kPipe, 0,
       report("", 3, "Retained 0/1 indexed files under 6 tokens (22 bytes).") + empty_json("") + "\n", ""},
      {"shortened root", {"map", "-p", empty, "-b", "10"}, {}, kPipe, kPipe, 0,
       report(shortened, 0, normal_line(0, 0, 10, empty_json(shortened))) + empty_json(shortened) + "\n", ""},
  });
}

// Maps, reports and server answers of every thread count are the bytes of the
// one-thread run.
TEST(BrevloBinary, EveryThreadCountGivesTheOneThreadOutput) {
  TempTree tree;
  write_mixed_sources(tree, "r");
  const std::string root = tree.path("r");
  // Both request openings stop inside the path string, so each line of the session has to close
  // the quote. They need different endings: two braces close a direct get_map, and three close a
  // tool call, whose arguments sit one level deeper.
  const std::string get_map = R"({"jsonrpc":"2.0","id":1,"method":"get_map","params":{"path":")";
  const std::string tool = R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")";
  // One request per line, with the newline outside the raw string, where it is an escape. The five
  // cover a budget as a number, as a string and left out, and a folder below the root. The budget
  // 4611686018427387904 is 2^62; at four bytes a token that makes 2^64, one more than an unsigned
  // 64-bit integer can hold.
  tree.write("session", get_map + root + R"(","budget":5}})" "\n" +
                            get_map + root + R"(","budget":"10"}})" "\n" +
                            get_map + root + R"(/src"}})" "\n" +
                            tool + root + R"(","budget":"4611686018427387904"}}})" "\n" +
                            tool + root + R"(","budget":900}}})" "\n");
  // Hides the Row above within this test. These rows need an input and no expected text, since the
  // one-thread run supplies it.
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string input;
  };
  for (const Row& row : std::vector<Row>{
           {"map", {"map", "-p", root}, ""},
           {"map, raised cap", {"map", "-p", root, "-b", "5"}, ""},
           {"map, shortened root", {"map", "-p", root, "-b", "10"}, ""},
           {"map --json", {"map", "-p", root, "--json", "-b", "700"}, ""},
           {"map --json, everything", {"map", "-p", root, "--json", "-b", "4611686018427387904"}, ""},
           {"map --json, a file", {"map", "-p", tree.path("r/big.d.ts"), "--json", "-b", "300"}, ""},
           {"server session", {"mcp"}, tree.path("session")},
       }) {
    Launch launch;
    launch.executable = BREVLO_BINARY;
    launch.argv = {"brevlo"};
    launch.env = {"HOME=" + fixture().home(), "BREVLO_CACHE_DIR=off"};
    launch.input = row.input;
    launch.argv.insert(launch.argv.end(), row.args.begin(), row.args.end());
    // Must stay the last entry of the environment: the loop below replaces env.back() to change
    // the thread count.
    launch.env.push_back("BREVLO_THREADS=1");
    const Finished one = run_binary(launch);
    EXPECT_EQ(one.status, 0) << row.name;
    // Guards against an empty comparison: runs that all printed nothing would otherwise agree with
    // each other.
    EXPECT_GT(one.out.size(), 100u) << row.name;
    // The empty string is the variable set to nothing, which must be accepted and give the same
    // bytes as the numbered counts.
    for (const char* threads : {"2", "3", "8", ""}) {
      SCOPED_TRACE(row.name + ", BREVLO_THREADS=" + threads);
      launch.env.back() = std::string("BREVLO_THREADS=") + threads;
      const Finished many = run_binary(launch);
      EXPECT_EQ(many.status, one.status);
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.err, one.err);
    }
  }
}

TEST(BrevloBinary, Colour) {
  const std::string sources = fixture().sources();
  const std::string json = sources_json(sources);
  const std::string line3 = normal_line(1, 1, 32000, json);
  const std::string plain = report(sources, 3, line3) + json + "\n";
  // Colour touches the three emoji of the report and nothing else; the JSON after it is the same
  // as in plain.
  const std::string coloured = report(sources, 3, line3, true) + json + "\n";
  const std::vector<std::string> args = {"map", "-p", sources};
  // The order of precedence: --json is plain whatever else is set, then CLICOLOR_FORCE=1 beats
  // both a pipe and NO_COLOR, then NO_COLOR, even when empty, and CLICOLOR=0 turn a terminal's
  // colour off. CLICOLOR_FORCE=0 counts as not forcing. TERM=dumb does not stop the report's
  // colour, unlike that of the parser's messages in the next test.
  check({
      {"forced into a pipe", args, {"CLICOLOR_FORCE=1"}, kPipe, kPipe, 0, coloured, ""},
      {"forced over NO_COLOR", args, {"CLICOLOR_FORCE=1", "NO_COLOR=1"}, kPipe, kPipe, 0, coloured, ""},
      {"CLICOLOR_FORCE=0 does not force", args, {"CLICOLOR_FORCE=0"}, kPipe, kPipe, 0, plain, ""},
      {"terminal", args, {}, kTerminal, kPipe, 0, coloured, ""},
      {"terminal with TERM=dumb", args, {"TERM=dumb"}, kTerminal, kPipe, 0, coloured, ""},
      {"terminal refused by an empty NO_COLOR", args, {"NO_COLOR="}, kTerminal, kPipe, 0, plain, ""},
      {"terminal refused by CLICOLOR=0", args, {"CLICOLOR=0"}, kTerminal, kPipe, 0, plain, ""},
      {"--json is never coloured", {"map", "-p", sources, "-j"}, {"CLICOLOR_FORCE=1"}, kTerminal, kPipe, 0,
       json + "\n", ""},
  });
}

TEST(BrevloBinary, ParserStylingFollowsItsStream) {
  const std::string reset = kEsc + "[0m";
  const std::string bold = kEsc + "[1m";
  // Two separate sequences, bold and then underline, not one combined. They would look the same on
  // a terminal, but the comparison is by bytes, so the order and the split matter.
  const std::string heading = kEsc + "[1m" + kEsc + "[4m";
  const std::string styled_error = kEsc + "[1m" + kEsc + "[31merror:" + reset + " unrecognized subcommand '" + kEsc +
                                   "[33mmab" + reset + "'\n\n  " + kEsc + "[32mtip:" + reset +
                                   " a similar subcommand exists: '" + kEsc + "[32mmap" + reset + "'\n\n" + heading +
                                   "Usage:" + reset + " " + bold + "brevlo" + reset + " <COMMAND>\n\n" +
                                   "For more information, try '" + bold + "--help" + reset + "'.\n";
  std::string styled_mcp_help = "Start the MCP server\n\n" + heading + "Usage:" + reset + " " + bold + "brevlo" +
                                      reset + " " + bold + "mcp" + reset + "\n\n" + heading + "Options:" + reset +
                                      "\n  " + bold + "-h" + reset + ", " + bold + "--help" + reset + "  Print help\n" +
                                      "\n" + heading + "Environment:" + reset + "\n";
  // The settings listed after the options, each name in bold.
  for (const auto& [variable, text] : std::vector<std::pair<std::string, std::string>>{
           {"BREVLO_RANKING", "declarations or references (--ranking)"},
           {"BREVLO_LANGUAGES", "all, or a comma-separated list (--languages)"},
           {"BREVLO_THREADS", "parsing threads, 1 to 1024 [default: the CPUs available]"},
           {"BREVLO_CACHE_DIR", "the cache folder, or off [default: ~/.cache/brevlo]"},
           {"BREVLO_CACHE_DISK_MB", "the cache's cap on disk, MiB [default: 1024]"},
           {"BREVLO_CACHE_MB", "the server's cache in memory, MiB [default: 1024]"},
           {"BREVLO_WATCH", "the server watches the trees it keeps, on or off [default: on]"},
           {"BREVLO_HISTORY", "git history in the references ranking, on or off [default: off; the tool: on]"},
           {"BREVLO_FORMAT", "json or outline (--format) [default: json; the tool: outline]"}}) {
    // The padding is counted from the bare name, since the escape bytes take no room on screen.
    // The longest name, BREVLO_CACHE_DISK_MB, has 20 characters and gets 2 spaces; BREVLO_WATCH
    // has 12 and gets 10. A name longer than 22 would make the unsigned subtraction wrap to a huge
    // count and the string constructor throw, so the column has to be widened first.
    styled_mcp_help += "  " + bold + variable + reset + std::string(22 - variable.size(), ' ') + text + "\n";
  }
  const std::string error = "error: unrecognized subcommand 'mab'\n\n  tip: a similar subcommand exists: 'map'\n\n"
                            "Usage: brevlo <COMMAND>\n\n" + kHint;
  // Errors are styled by what standard error is and help by what standard output is; a terminal on
  // the other stream changes nothing, as the "only stdout" row shows. Being a terminal is not
  // enough here: TERM=dumb gives plain text unless CI is set, and NO_COLOR refuses.
  // CLICOLOR_FORCE=1 styles the help even into a pipe.
  check({
      {"error on a terminal with TERM", {"mab"}, {"TERM=xterm"}, kPipe, kTerminal, 2, "", styled_error},
      {"error on a terminal with CI", {"mab"}, {"TERM=dumb", "CI=1"}, kPipe, kTerminal, 2, "", styled_error},
      {"help forced into a pipe", {"mcp", "-h"}, {"CLICOLOR_FORCE=1"}, kPipe, kPipe, 0, styled_mcp_help, ""},
      {"help on a terminal", {"mcp", "-h"}, {"TERM=xterm"}, kTerminal, kPipe, 0, styled_mcp_help, ""},
      {"error while only stdout is a terminal", {"mab"}, {"TERM=xterm"}, kTerminal, kPipe, 2, "", error},
      {"terminal with TERM=dumb only", {"mab"}, {"TERM=dumb"}, kPipe, kTerminal, 2, "", error},
      {"NO_COLOR refuses", {"mab"}, {"TERM=xterm", "NO_COLOR=1"}, kPipe, kTerminal, 2, "", error},
      {"not a terminal", {"mab"}, {"TERM=xterm"}, kPipe, kPipe, 2, "", error},
  });
}

TEST(BrevloBinary, OutputThatCannotBeWritten) {
  const std::string sources = fixture().sources();
  // 28 is ENOSPC on Linux, the error that each write to /dev/full gives.
  const std::string no_space = "brevlo: failed to write output: No space left on device (os error 28)\n";
  // Three ways to lose the output, with three results. A full device is an error with a message
  // and status 1. A reader that has gone away also gives status 1, but without a message. A
  // standard output closed from the start is no failure at all, and the run ends with 0. With
  // standard error closed, the message is lost but the status still tells of the failure.
  check({
      {"full device", {"map", "-p", sources}, {}, Sink::DevFull, kPipe, 1, "", no_space},
      {"full device, --json", {"map", "-p", sources, "-j"}, {}, Sink::DevFull, kPipe, 1, "", no_space},
      {"full device, help", {"--help"}, {}, Sink::DevFull, kPipe, 1, "", no_space},
      {"reader gone: quiet failure", {"map", "-p", sources}, {}, Sink::ClosedPipe, kPipe, 1, "", ""},
      {"reader gone, help", {"help", "map"}, {}, Sink::ClosedPipe, kPipe, 1, "", ""},
      {"stdout closed", {"map", "-p", sources}, {}, Sink::Closed, kPipe, 0, "", ""},
      {"stderr closed", {"map", "-p", fixture().path("missing")}, {}, kPipe, Sink::Closed, 1, "", ""},
  });
}

}  // namespace
}  // namespace brevlo
