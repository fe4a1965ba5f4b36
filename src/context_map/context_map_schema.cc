/*
 * Builds the schema from the inside out: the symbol schema is moved into the file schema's items,
 * and that one into the map's. All three objects go through closed_object, which derives the
 * required list from the properties, so the two cannot disagree. The kind words come from
 * symbol_kind_text, as they do in the written map.
 */
#include "context_map/context_map_schema.h"

#include <utility>

#include "context_map/context_map.h"

namespace brevlo {
namespace {

// Kept by hand: a kind added to SymbolKind must be added here too, or the schema rejects maps that
// use it.
constexpr SymbolKind kKinds[] = {SymbolKind::Class,     SymbolKind::Function, SymbolKind::Method, SymbolKind::Interface,
                                 SymbolKind::Type,      SymbolKind::Variable, SymbolKind::Other};

// A closed object: every property required, nothing else allowed.
JsonValue closed_object(std::string_view description, JsonObject properties) {
  // Filled before the return below moves `properties` away.
  JsonArray required;
  for (const JsonMember& member : properties.members()) required.emplace_back(member.key);
  return JsonObject{
      {"type", "object"},
      {"description", description},
      {"properties", std::move(properties)},
      {"required", std::move(required)},
      {"additionalProperties", false},
  };
}

}  // namespace

JsonValue context_map_schema() {
  JsonArray kinds;
  for (SymbolKind kind : kKinds) kinds.emplace_back(symbol_kind_text(kind));
  // `signature` is required although it may be null, because the writer puts null there rather
  // than dropping the key.
  JsonValue symbol = closed_object(
      "A declaration",
      JsonObject{
          {"name", JsonObject{{"type", "string"}, {"description", "The declared name, as written"}}},
          {"kind", JsonObject{{"type", "string"}, {"enum", std::move(kinds)}}},
          {"line", JsonObject{{"type", "integer"}, {"minimum", 1}, {"description", "Line where it starts, from 1"}}},
          {"signature",
           JsonObject{{"type", JsonArray{"string", "null"}},
                      {"description", "The declaration's first line, trimmed; null when it is empty"}}},
      });
  JsonValue file = closed_object(
      "A file and its declarations, best first",
      JsonObject{
          {"path", JsonObject{{"type", "string"}, {"description", "Relative to the root, '/'-separated"}}},
          {"symbols", JsonObject{{"type", "array"}, {"items", std::move(symbol)}}},
      });
  return closed_object(
      "The context map of a directory: the files and declarations that fit the budget, best first",
      JsonObject{
          {"root", JsonObject{{"type", "string"}, {"description", "The mapped directory (may be shortened or empty)"}}},
          {"files", JsonObject{{"type", "array"}, {"items", std::move(file)}}},
      });
}

}  // namespace brevlo
