#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "languages/language.h"

namespace brevlo {

// The lines (1-based, each once, in order) where `text` uses `name` in code:
// the nodes of its language row's name node types whose text is `name`, the
// nodes the references ranking counts as uses; never a comment or a string.
// A text that does not parse gives the names of what does. Parsed afresh on
// every call: the tools that ask parse a few files, not a tree.
std::vector<std::uint64_t> lines_using_name(std::string_view text, Language language, std::string_view name);

// Whether a node of a name node type is the name of a PHP variable (`$put`),
// which is not a use of the function, method or constant of that name.
bool is_php_variable(Language language, TSNode name);

}  // namespace brevlo
