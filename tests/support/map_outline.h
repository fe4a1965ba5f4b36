#pragma once

#include <cstddef>
#include <string>

#include "context_map/context_map.h"

namespace brevlo::testing {

// "a.ts:f,g|b.ts:h": the map's files and their symbols' names, in map order.
inline std::string outline(const ContextMap& map) {
  std::string text;
  for (const FileEntry& file : map.files) {
    if (!text.empty()) text += '|';
    text += file.path + ':';
    for (std::size_t i = 0; i < file.symbols.size(); ++i) text += (i != 0 ? "," : "") + file.symbols[i].name;
  }
  return text;
}

}  // namespace brevlo::testing
