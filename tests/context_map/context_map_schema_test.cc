/*
 * Holds the map's JSON schema against real writer output and against hand-written faulty texts,
 * using a small recursive validator, fault. One test serializes maps, parses the text back and
 * expects no fault; the other parses broken texts and expects an exact message. Both start at the
 * place "map", and the recursion extends it, so a message reads like a path:
 * map.files[0].symbols[0].line. A keyword the validator does not know is itself reported as a
 * fault, so a schema that gains one needs a matching branch here.
 */
#include "context_map/context_map_schema.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context_map/context_map_json.h"
#include "json/json_reader.h"
#include "json/json_writer.h"

namespace brevlo {
namespace {

// Integers answer to two type names: an Unsigned or Signed value is both "integer" and "number",
// while a Double is a "number" alone, even when its value is whole.
bool has_type(const JsonValue& value, std::string_view type) {
  switch (value.kind()) {
    case JsonValue::Kind::Null: return type == "null";
    case JsonValue::Kind::Bool: return type == "boolean";
    case JsonValue::Kind::Unsigned:
    case JsonValue::Kind::Signed: return type == "integer" || type == "number";
    case JsonValue::Kind::Double: return type == "number";
    case JsonValue::Kind::String: return type == "string";
    case JsonValue::Kind::Array: return type == "array";
    case JsonValue::Kind::Object: return type == "object";
  }
  // With no default label above, a compiler's switch warning can point out a kind added later; at
  // run time such a value would have no type.
  return false;
}

// Checks `value` against `schema` for the keywords the map's schema uses
// (type, enum, minimum, properties, required, additionalProperties, items);
// the first fault found, by its place, or "" when it fits.
std::string fault(const JsonValue& value, const JsonValue& schema, const std::string& at) {
  const JsonObject& keywords = schema.as_object();
  // The type first: the other keywords take it for granted.
  if (const JsonValue* type = keywords.find("type")) {
    bool fits = false;
    // A type is one name or an array of names, of which one is enough: ["string","null"] admits
    // null and "f" but not 5.
    if (type->kind() == JsonValue::Kind::String) {
      fits = has_type(value, type->as_string());
    } else {
      for (const JsonValue& one : type->as_array()) fits = fits || has_type(value, one.as_string());
    }
    if (!fits) return at + ": not of type " + to_json(*type);
  }
  // Keywords are tried in the order members() gives them, so that order decides which fault is
  // reported when a value has several.
  for (const JsonMember& keyword : keywords.members()) {
    const std::string& key = keyword.key;
    if (key == "type" || key == "description") continue;
    if (key == "enum") {
      bool listed = false;
      for (const JsonValue& choice : keyword.value.as_array()) listed = listed || choice == value;
      if (!listed) return at + ": not one of " + to_json(keyword.value);
    } else if (key == "minimum") {
      if (value.kind() == JsonValue::Kind::Unsigned && value.as_unsigned() < keyword.value.as_unsigned()) {
        return at + ": below the minimum";
      }
    } else if (key == "required") {
      for (const JsonValue& name : keyword.value.as_array()) {
        if (value.as_object().find(name.as_string()) == nullptr) return at + ": lacks " + name.as_string();
      }
    } else if (key == "additionalProperties") {
      // The keyword's own value is not read: its presence forbids unlisted members. It needs a
      // "properties" keyword beside it, since the lookup is dereferenced at once.
      const JsonObject& properties = keywords.find("properties")->as_object();
      for (const JsonMember& member : value.as_object().members()) {
        if (properties.find(member.key) == nullptr) return at + ": has " + member.key;
      }
    } else if (key == "properties") {
      for (const JsonMember& property : keyword.value.as_object().members()) {
        // An absent member is no fault here; that is left to "required".
        if (const JsonValue* member = value.as_object().find(property.key)) {
          if (std::string found = fault(*member, property.value, at + "." + property.key); !found.empty()) return found;
        }
      }
    } else if (key == "items") {
      for (std::size_t i = 0; i < value.as_array().size(); ++i) {
        std::string found = fault(value.as_array()[i], keyword.value, at + "[" + std::to_string(i) + "]");
        if (!found.empty()) return found;
      }
    } else {
      return "unknown keyword " + key;
    }
  }
  return "";
}

// Takes the signature as an optional so the tables can pass std::nullopt or a literal; the schema
// requires the member but admits null for it.
SymbolEntry symbol(std::string name, SymbolKind kind, std::uint64_t line, std::optional<std::string> signature) {
  return SymbolEntry{std::move(name), kind, line, std::move(signature)};
}

TEST(ContextMapSchema, AdmitsEveryMapTheWriterWrites) {
  // Between them the maps cover no files, a file without symbols, a missing and an empty
  // signature, all seven kinds, and text that needs care in JSON: quotes, a backslash, a tab, the
  // control byte 0x1F and UTF-8.
  const ContextMap maps[] = {
      {"", {}},
      {"/w", {{"a.py", {symbol("f", SymbolKind::Function, 3, std::nullopt)}}}},
      {"/w \"q\"\\",
       {{"src/a.ts",
         {symbol("A", SymbolKind::Class, 1, "export class A {"), symbol("run", SymbolKind::Method, 2, "run(\t\"x\") {"),
          symbol("I", SymbolKind::Interface, 9, "interface I {"), symbol("T", SymbolKind::Type, 12, "type T = \x1f;"),
          symbol("v", SymbolKind::Variable, 14, "const v = 1"), symbol("caf\xC3\xA9", SymbolKind::Other, 20, "")}},
        {"b.rs", {}}}},
  };
  const JsonValue schema = context_map_schema();
  for (const ContextMap& map : maps) {
    Result<std::string> text = serialize_context_map(map);
    ASSERT_TRUE(text.ok());
    SCOPED_TRACE(*text);
    Result<JsonValue> value = parse_json_value(*text);
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(fault(*value, schema, "map"), "");
  }
}

TEST(ContextMapSchema, RefusesWhatTheMapNeverHolds) {
  struct Case {
    const char* text;
    const char* fault;
  };
  // Each text departs from the schema in one place, so the expected message does not hang on the
  // order of the keywords.
  const Case cases[] = {
      {R"({"root":"/w"})", "map: lacks files"},
      {R"({"root":"/w","files":[],"stats":{}})", "map: has stats"},
      {R"({"root":1,"files":[]})", R"(map.root: not of type "string")"},
      {R"({"root":"","files":[{"path":"a","symbols":[{"name":"f","kind":"fn","line":1,"signature":null}]}]})",
       R"(map.files[0].symbols[0].kind: not one of ["class","function","method","interface","type","variable","other"])"},
      {R"({"root":"","files":[{"path":"a","symbols":[{"name":"f","kind":"class","line":0,"signature":null}]}]})",
       "map.files[0].symbols[0].line: below the minimum"},
      {R"({"root":"","files":[{"path":"a","symbols":[{"name":"f","kind":"class","line":1}]}]})",
       "map.files[0].symbols[0]: lacks signature"},
      {R"({"root":"","files":[{"path":"a","symbols":[{"name":"f","kind":"class","line":1,"signature":5}]}]})",
       R"(map.files[0].symbols[0].signature: not of type ["string","null"])"},
      {R"({"root":"","files":[{"path":"a"}]})", "map.files[0]: lacks symbols"},
      {R"({"root":"","files":{}})", R"(map.files: not of type "array")"},
      {R"([])", R"(map: not of type "object")"},
  };
  const JsonValue schema = context_map_schema();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<JsonValue> value = parse_json_value(c.text);
    // The texts are well-formed JSON, so the refusal has to come from the schema and not from the
    // parser.
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(fault(*value, schema, "map"), c.fault);
  }
}

}  // namespace
}  // namespace brevlo
