#pragma once

#include <string_view>

namespace brevlo {

// Jaro similarity of two UTF-8 texts, compared by Unicode scalar values:
// 1 for equal texts, 0 when nothing matches. The command line offers a name
// as a tip when the similarity to the mistyped word is above 0.7.
double jaro_similarity(std::string_view a, std::string_view b);

}  // namespace brevlo
