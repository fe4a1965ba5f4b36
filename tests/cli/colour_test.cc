/*
 * Checks with tables of environment values when report colour and parser styling are on, and how
 * the process environment becomes a ColourEnvironment. Both decisions share one Row type but rank
 * the variables differently, so a row from one table can't be moved to the other unchecked. The
 * two table tests build their environments by hand; the last test alone changes real variables.
 */
#include "cli/colour.h"

#include <gtest/gtest.h>

#include <string>

namespace brevlo {
namespace {

struct Row {
  std::string name;
  // Fields not named in a row stay unset, which differs from being set to an empty string.
  ColourEnvironment env;
  bool terminal;
  bool on;
};

TEST(ReportColour, DecisionTable) {
  // CLICOLOR_FORCE is weighed before NO_COLOR here: with both set to 1 the answer is on, even off
  // a terminal.
  const Row rows[] = {
      {"terminal, nothing set", {}, true, true},
      {"not a terminal, nothing set", {}, false, false},
      {"CLICOLOR_FORCE=1 off a terminal", {.clicolor_force = "1"}, false, true},
      {"CLICOLOR_FORCE empty counts as set", {.clicolor_force = ""}, false, true},
      {"CLICOLOR_FORCE=0 does not force", {.clicolor_force = "0"}, false, false},
      {"CLICOLOR_FORCE wins over NO_COLOR", {.no_color = "1", .clicolor_force = "1"}, false, true},
      {"NO_COLOR empty refuses on a terminal", {.no_color = ""}, true, false},
      {"NO_COLOR=0 refuses too", {.no_color = "0"}, true, false},
      {"CLICOLOR=0 refuses", {.clicolor = "0"}, true, false},
      {"CLICOLOR=1 on a terminal", {.clicolor = "1"}, true, true},
      {"CLICOLOR=1 does not force", {.clicolor = "1"}, false, false},
      {"TERM=dumb plays no part", {.term = "dumb"}, true, true},
      {"CI plays no part", {.ci = "true"}, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(report_colour_wanted(row.env, row.terminal), row.on);
  }
}

TEST(ParserStyling, DecisionTable) {
  // NO_COLOR comes first here, and a terminal alone is not enough: without TERM, CLICOLOR or CI
  // the answer is off.
  const Row rows[] = {
      {"terminal with TERM", {.term = "xterm"}, true, true},
      {"terminal without TERM, CLICOLOR or CI", {}, true, false},
      {"terminal with TERM=dumb", {.term = "dumb"}, true, false},
      {"TERM=dumb but CI set", {.term = "dumb", .ci = "1"}, true, true},
      {"TERM=dumb but CLICOLOR=1", {.clicolor = "1", .term = "dumb"}, true, true},
      {"not a terminal", {.term = "xterm"}, false, false},
      {"CLICOLOR_FORCE off a terminal", {.clicolor_force = "1"}, false, true},
      {"CLICOLOR_FORCE empty does not force", {.clicolor_force = ""}, false, false},
      {"NO_COLOR refuses before CLICOLOR_FORCE", {.no_color = "1", .clicolor_force = "1"}, true, false},
      {"NO_COLOR empty does not refuse", {.no_color = "", .term = "xterm"}, true, true},
      {"CLICOLOR=0 refuses", {.clicolor = "0", .term = "xterm"}, true, false},
      {"CLICOLOR_FORCE before CLICOLOR=0", {.clicolor = "0", .clicolor_force = "1"}, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(parser_styling_wanted(row.env, row.terminal), row.on);
  }
}

TEST(ColourEnvironment, ValuesThatAreNotUtf8CountAsUnset) {
  ::setenv("CLICOLOR_FORCE", "\xff", 1);
  ::setenv("NO_COLOR", "", 1);
  // Both variables are removed before the first assertion, so an early return from ASSERT_TRUE
  // can't leave them set for later tests.
  const ColourEnvironment env = read_colour_environment();
  ::unsetenv("CLICOLOR_FORCE");
  ::unsetenv("NO_COLOR");
  EXPECT_FALSE(env.clicolor_force.has_value());
  ASSERT_TRUE(env.no_color.has_value());
  EXPECT_EQ(*env.no_color, "");
}

}  // namespace
}  // namespace brevlo
