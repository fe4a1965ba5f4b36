#include "ranking/focus.h"

#include <algorithm>
#include <cstddef>

namespace brevlo {
namespace {

constexpr std::size_t kShortestMention = 3;

bool starts_name(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == '$' || byte >= 0x80;
}

bool continues_name(unsigned char byte) { return starts_name(byte) || (byte >= '0' && byte <= '9'); }

}  // namespace

std::vector<std::string> mentioned_names(std::string_view text) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!continues_name(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    std::size_t end = i + 1;
    while (end < text.size() && continues_name(static_cast<unsigned char>(text[end]))) ++end;
    const std::string_view word = text.substr(i, end - i);
    if (starts_name(static_cast<unsigned char>(word.front())) && word.size() >= kShortestMention &&
        std::find(names.begin(), names.end(), word) == names.end()) {
      names.emplace_back(word);
    }
    i = end;
  }
  return names;
}

}  // namespace brevlo
