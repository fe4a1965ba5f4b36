#pragma once

#include <string_view>

#include "languages/language.h"

namespace brevlo {

// Whether `name` (exact bytes, case and all) is one that the standard
// library or the builtins of `language` provide: a name that a project may
// declare too, while most of its uses in code mean the language's own
// (`x.unwrap()`, `list.push(...)`, `__init__`). The lists keep the names
// code uses often, not every name a library declares. A binary search in a
// few hundred names: cheap enough to ask per declaration.
bool language_provides(Language language, std::string_view name);

}  // namespace brevlo
