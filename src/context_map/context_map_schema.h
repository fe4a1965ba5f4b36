#pragma once

#include "json/json_value.h"

namespace brevlo {

// The JSON Schema of the map's JSON form, as serialize_context_map writes it:
// an object with `root` and `files`, each file with `path` and `symbols`,
// each symbol with `name`, `kind` (one of the kinds' texts), `line` (from 1)
// and `signature` (a string or null). Every member is required and no other
// is allowed, so a map that gains a member fails the schema until it is
// written here too. Uses only the keywords that every JSON Schema dialect
// since draft 4 reads alike.
JsonValue context_map_schema();

}  // namespace brevlo
