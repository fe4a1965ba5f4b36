/*
 * Turns a tool's table of arguments into the JSON schema shown to clients, and reads the arguments
 * of a call against the same table. read_arguments first has read_given pick the values out of an
 * object or an array, each checked by read_value for its kind, then refuses missing required ones,
 * then fills in defaults. A null that counts as absent is never stored, and the later steps depend
 * on that. kind_schema and read_value both switch on ArgumentKind, so a new kind needs a case in
 * each.
 */
#include "mcp/tool_arguments.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "json/json_type_error.h"

namespace brevlo {
namespace {

JsonObject kind_schema(const ToolArgument& argument) {
  switch (argument.kind) {
    case ArgumentKind::Path:
      return JsonObject{{"type", "string"}};
    case ArgumentKind::Budget:
      return JsonObject{
          {"anyOf", JsonArray{JsonObject{{"type", "integer"}, {"minimum", 1}}, JsonObject{{"type", "string"}}}}};
    // The choices are copied into strings owned by the schema, in the order of the table.
    case ArgumentKind::Choice: {
      JsonArray values;
      for (std::string_view choice : argument.choices) values.push_back(std::string(choice));
      return JsonObject{{"type", "string"}, {"enum", std::move(values)}};
    }
    case ArgumentKind::Choices: {
      JsonArray values;
      for (std::string_view choice : argument.choices) values.push_back(std::string(choice));
      // At least one item is asked for because is_choice_list refuses an empty array.
      JsonObject list{{"type", "array"},
                      {"items", JsonObject{{"type", "string"}, {"enum", std::move(values)}}},
                      {"minItems", 1}};
      return JsonObject{{"anyOf", JsonArray{std::move(list), JsonObject{{"type", "string"}, {"enum", JsonArray{"all"}}}}}};
    }
    case ArgumentKind::Texts:
      return JsonObject{{"anyOf", JsonArray{JsonObject{{"type", "array"}, {"items", JsonObject{{"type", "string"}}}},
                                            JsonObject{{"type", "string"}}}}};
    case ArgumentKind::Text:
      return JsonObject{{"type", "string"}};
    case ArgumentKind::Line:
      return JsonObject{{"type", "integer"}, {"minimum", 1}};
    case ArgumentKind::Flag:
      return JsonObject{{"type", "boolean"}};
  }
  // Reached only by a value outside the enumerators. An empty schema places no limit on the
  // argument.
  return JsonObject{};
}

// Joins the quoted choices for an error text: three of them read "a", "b" or "c", two read "a" or
// "b", and a single one stands alone.
std::string choices_text(std::span<const std::string_view> choices) {
  std::string text;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (i != 0) text += i + 1 == choices.size() ? " or " : ", ";
    text += '"';
    text += choices[i];
    text += '"';
  }
  return text;
}

// The type is tested first so that as_string is called only on a string. The comparison is exact,
// case included.
bool is_choice(const JsonValue& value, std::span<const std::string_view> choices) {
  if (value.kind() != JsonValue::Kind::String) return false;
  for (std::string_view choice : choices) {
    if (value.as_string() == choice) return true;
  }
  return false;
}

// "all", or a non-empty array of choices.
bool is_choice_list(const JsonValue& value, std::span<const std::string_view> choices) {
  // A bare string passes only as "all"; a single choice must still come inside an array.
  if (value.kind() == JsonValue::Kind::String) return value.as_string() == "all";
  if (value.kind() != JsonValue::Kind::Array || value.as_array().empty()) return false;
  for (const JsonValue& element : value.as_array()) {
    if (!is_choice(element, choices)) return false;
  }
  return true;
}

// The value to hand on, none for an absent one, or the refusal.
Result<std::optional<JsonValue>> read_value(const ToolArgument& argument, const JsonValue& value) {
  switch (argument.kind) {
    case ArgumentKind::Path:
      // Null is not singled out here as it is for most kinds, so it fails the type test and is
      // refused. The same holds for Budget below.
      if (value.kind() != JsonValue::Kind::String) {
        return Error("invalid params: " + invalid_type_text(describe_found(value), "path string"));
      }
      return std::optional<JsonValue>(value);
    case ArgumentKind::Budget:
      // Checks the type only: what a string says is not examined here.
      if (value.kind() != JsonValue::Kind::Unsigned && value.kind() != JsonValue::Kind::String) {
        return Error("invalid params: data did not match any variant of untagged enum BudgetParam");
      }
      return std::optional<JsonValue>(value);
    case ArgumentKind::Choice:
      if (value.is_null()) return std::optional<JsonValue>();
      if (is_choice(value, argument.choices)) return std::optional<JsonValue>(value);
      return Error("invalid " + std::string(argument.name) + ": expected " + choices_text(argument.choices));
    case ArgumentKind::Choices:
      if (value.is_null()) return std::optional<JsonValue>();
      if (is_choice_list(value, argument.choices)) return std::optional<JsonValue>(value);
      return Error("invalid " + std::string(argument.name) + ": expected \"all\" or an array of " +
                   choices_text(argument.choices));
    case ArgumentKind::Texts: {
      if (value.is_null()) return std::optional<JsonValue>();
      // One string is wrapped, so "x" becomes ["x"] and the tool has a single form to handle.
      if (value.kind() == JsonValue::Kind::String) return std::optional<JsonValue>(JsonArray{value});
      // The && keeps as_array from being called on anything but an array. An empty array passes,
      // since all_of holds for no elements.
      const bool strings = value.kind() == JsonValue::Kind::Array &&
                           std::all_of(value.as_array().begin(), value.as_array().end(),
                                       [](const JsonValue& v) { return v.kind() == JsonValue::Kind::String; });
      if (!strings) return Error("invalid " + std::string(argument.name) + ": expected an array of strings");
      return std::optional<JsonValue>(value);
    }
    case ArgumentKind::Text:
      if (value.is_null()) return std::optional<JsonValue>();
      if (value.kind() != JsonValue::Kind::String) {
        return Error("invalid " + std::string(argument.name) + ": expected a string");
      }
      return std::optional<JsonValue>(value);
    case ArgumentKind::Line:
      if (value.is_null()) return std::optional<JsonValue>();
      // Zero is refused, which leaves it free for call_read_symbol to use as its mark for no line.
      if (value.kind() != JsonValue::Kind::Unsigned || value.as_unsigned() == 0) {
        return Error("invalid " + std::string(argument.name) + ": expected a line number from 1");
      }
      return std::optional<JsonValue>(value);
    case ArgumentKind::Flag:
      if (value.is_null()) return std::optional<JsonValue>();
      if (value.kind() != JsonValue::Kind::Bool) return Error("invalid " + std::string(argument.name) + ": expected true or false");
      return std::optional<JsonValue>(value);
  }
  return std::optional<JsonValue>();
}

// Stores nothing for an absent value, so that read_arguments sees the name as missing and applies
// the required check or the default.
Status read_into(JsonObject& values, const ToolArgument& argument, const JsonValue& value) {
  Result<std::optional<JsonValue>> read = read_value(argument, value);
  if (!read) return read.error();
  if (*read) values.set(std::string(argument.name), std::move(**read));
  return {};
}

}  // namespace

JsonValue input_schema(const ToolArguments& tool) {
  JsonObject properties;
  JsonArray required;
  for (const ToolArgument& argument : tool.arguments) {
    JsonObject schema = kind_schema(argument);
    schema.set("description", std::string(argument.description));
    // The same field that read_arguments fills in from, so the default shown is the one used.
    if (argument.default_value) schema.set("default", *argument.default_value);
    properties.set(std::string(argument.name), std::move(schema));
    if (argument.required) required.push_back(std::string(argument.name));
  }
  JsonObject schema{{"type", "object"}, {"properties", std::move(properties)}};
  // Left out altogether when the tool requires nothing.
  if (!required.empty()) schema.set("required", std::move(required));
  return schema;
}

namespace {

// The values the call gives, each read as its argument's kind asks.
Result<JsonObject> read_given(const ToolArguments& tool, const std::optional<JsonValue>& arguments) {
  JsonObject values;
  if (!arguments || arguments->is_null()) return values;
  switch (arguments->kind()) {
    case JsonValue::Kind::Object:
      // Walks the tool's arguments, not the call's keys. Keys the tool does not know are therefore
      // ignored, and of several bad values the one first in the table is reported.
      for (const ToolArgument& argument : tool.arguments) {
        const JsonValue* value = arguments->as_object().find(argument.name);
        if (value == nullptr) continue;
        if (Status read = read_into(values, argument, *value); !read) return read.error();
      }
      return values;
    case JsonValue::Kind::Array: {
      const JsonArray& elements = arguments->as_array();
      std::size_t positions = 0;
      std::vector<const ToolArgument*> by_position;
      for (const ToolArgument& argument : tool.arguments) {
        if (!argument.position) continue;
        // Grows the table as needed, so arguments may be declared in any order of position. The
        // positions must run from 0 without gaps or repeats, because the loop below dereferences
        // each slot.
        if (*argument.position >= by_position.size()) by_position.resize(*argument.position + 1);
        by_position[*argument.position] = &argument;
        ++positions;
      }
      for (std::size_t i = 0; i < elements.size() && i < by_position.size(); ++i) {
        if (Status read = read_into(values, *by_position[i], elements[i]); !read) return read.error();
      }
      // Fewer elements than positions are fine, and the rest count as left out. The length is
      // tested after the values are read, so with two positions and three elements a bad second
      // element is reported ahead of the extra third.
      if (elements.size() > positions) {
        return Error("invalid params: invalid length " + std::to_string(elements.size()) +
                     ", expected fewer elements in array");
      }
      return values;
    }
    default:
      return Error("invalid params: " +
                   invalid_type_text(describe_found(*arguments), "struct " + std::string(tool.record_name)));
  }
}

}  // namespace

// Both name and kind must match: the `path` of find_symbol is of kind Text, so it does not count
// as the directory to work on.
bool takes_path(const ToolArguments& tool) {
  for (const ToolArgument& argument : tool.arguments) {
    if (argument.name == "path" && argument.kind == ArgumentKind::Path) return true;
  }
  return false;
}

Result<JsonObject> read_arguments(const ToolArguments& tool, const std::optional<JsonValue>& arguments) {
  Result<JsonObject> values = read_given(tool, arguments);
  if (!values) return values;
  for (const ToolArgument& argument : tool.arguments) {
    // An argument given as null is missing too when its kind treats null as absent: {"query":
    // null} is answered with "missing query".
    if (argument.required && values->find(argument.name) == nullptr) {
      return Error("missing " + std::string(argument.name));
    }
  }
  // The defaults that the input schema shows are the ones a call gets.
  for (const ToolArgument& argument : tool.arguments) {
    // Runs after the required check, so a default never stands in for a required argument.
    // Defaults do not pass through read_value and must already have the form it would hand on,
    // such as an array for Texts.
    if (argument.default_value && values->find(argument.name) == nullptr) {
      values->set(std::string(argument.name), *argument.default_value);
    }
  }
  return values;
}

}  // namespace brevlo
