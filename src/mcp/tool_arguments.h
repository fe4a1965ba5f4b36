#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/error.h"
#include "json/json_value.h"

namespace brevlo {

// What values an argument takes. The kind decides both what the tool's input
// schema says of the argument and how a call's value is read, so the two
// cannot drift apart.
enum class ArgumentKind {
  Path,    // a string; null or any other type is refused
  Budget,  // a non-negative integer or a string, for parse_budget
  Choice,  // one of `choices`; null counts as absent
  // "all", or an array of one or more of `choices`; null counts as absent
  Choices,
  Texts,   // an array of strings, or one string standing for an array of it; null counts as absent
  Text,    // a string; null counts as absent
  Line,    // a positive integer (a 1-based line number); null counts as absent
  Flag,    // true or false; null counts as absent
};

// One argument of a tool.
struct ToolArgument {
  std::string_view name;
  ArgumentKind kind;
  std::string_view description;
  std::span<const std::string_view> choices = {};  // Choice and Choices only
  std::optional<JsonValue> default_value = {};
  // Place in an array of arguments given by position; none for by name only.
  std::optional<std::size_t> position = {};
  // A call without it is refused ("missing <name>"); the input schema lists it as required.
  bool required = false;
};

// What a tool takes: its arguments in the order they are read (the first
// refusal is the one reported), and the name of their record in texts that
// refuse arguments that are not an object.
struct ToolArguments {
  std::span<const ToolArgument> arguments;
  std::string_view record_name;
};

// {"type":"object","properties":{<name>: <schema>, ...}}
JsonValue input_schema(const ToolArguments& tool);

// Whether the tool takes the directory it works on as a `path` argument;
// a call that leaves it out is given the client's project.
bool takes_path(const ToolArguments& tool);

// The values of a call's `arguments` (absent or null: none), each read as its
// argument's kind asks, by name from an object or by position from an array;
// an argument the call leaves out takes its default, when it has one. The
// error's message is the text to answer with.
Result<JsonObject> read_arguments(const ToolArguments& tool, const std::optional<JsonValue>& arguments);

}  // namespace brevlo
