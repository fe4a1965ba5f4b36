#pragma once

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

}  // namespace brevlo
