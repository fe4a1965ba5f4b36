#pragma once

#include <optional>
#include <string>

namespace brevlo {

// The environment variables that steer colouring. A variable that is unset,
// or whose value is not valid UTF-8, is nullopt.
struct ColourEnvironment {
  std::optional<std::string> no_color = std::nullopt;
  std::optional<std::string> clicolor = std::nullopt;
  std::optional<std::string> clicolor_force = std::nullopt;
  std::optional<std::string> term = std::nullopt;
  std::optional<std::string> ci = std::nullopt;
};

ColourEnvironment read_colour_environment();

// Whether the map report colours its emojis: CLICOLOR_FORCE other than "0"
// forces it, any NO_COLOR refuses it, and otherwise standard output must be a
// terminal and CLICOLOR must not be "0". TERM and CI do not count here.
bool report_colour_wanted(const ColourEnvironment& env, bool stdout_is_terminal);

// Whether the command-line parser styles its help and error texts written to
// a stream: a non-empty NO_COLOR refuses, a non-empty CLICOLOR_FORCE forces,
// CLICOLOR "0" refuses; otherwise the stream must be a terminal and one of
// TERM (not "dumb"), CLICOLOR (not "0") or CI must speak for colour.
bool parser_styling_wanted(const ColourEnvironment& env, bool stream_is_terminal);

}  // namespace brevlo
