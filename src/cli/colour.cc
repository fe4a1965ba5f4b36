/*
 * Takes one snapshot of the environment and decides colour from it. The report's rule and the
 * parser's rule differ: an empty NO_COLOR refuses colour in the report but is ignored by the
 * parser.
 */
#include "cli/colour.h"

#include <cstdlib>

#include "common/utf8.h"

namespace brevlo {
namespace {

std::optional<std::string> read_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || !is_valid_utf8(value)) return std::nullopt;
  return std::string(value);
}

bool set_and_not_empty(const std::optional<std::string>& value) { return value && !value->empty(); }

}  // namespace

ColourEnvironment read_colour_environment() {
  return ColourEnvironment{
      .no_color = read_variable("NO_COLOR"),
      .clicolor = read_variable("CLICOLOR"),
      .clicolor_force = read_variable("CLICOLOR_FORCE"),
      .term = read_variable("TERM"),
      .ci = read_variable("CI"),
  };
}

bool report_colour_wanted(const ColourEnvironment& env, bool stdout_is_terminal) {
  // This wins over NO_COLOR, the reverse of the parser's order, and an empty CLICOLOR_FORCE forces
  // too.
  if (env.clicolor_force && *env.clicolor_force != "0") return true;
  if (env.no_color) return false;
  return stdout_is_terminal && (!env.clicolor || *env.clicolor != "0");
}

bool parser_styling_wanted(const ColourEnvironment& env, bool stream_is_terminal) {
  if (set_and_not_empty(env.no_color)) return false;
  if (set_and_not_empty(env.clicolor_force)) return true;
  if (env.clicolor && *env.clicolor == "0") return false;
  if (!stream_is_terminal) return false;
  // CLICOLOR "0" has already returned, so a CLICOLOR that is still set speaks for colour.
  return (env.term && *env.term != "dumb") || env.clicolor.has_value() || env.ci.has_value();
}

}  // namespace brevlo
