#include "ranking/focus.h"

#include <cstddef>
#include <unordered_set>

namespace brevlo {
namespace {

constexpr std::size_t kShortestMention = 3;

bool starts_name(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == '$' || byte >= 0x80;
}

bool continues_name(unsigned char byte) { return starts_name(byte) || (byte >= '0' && byte <= '9'); }

}  // namespace

std::vector<std::string> mentioned_names(std::span<const std::string_view> texts) {
  std::vector<std::string> names;
  // Views into the texts, which outlive the call: a name is checked against
  // those before it in constant time, not by a walk over them.
  std::unordered_set<std::string_view> seen;
  for (const std::string_view text : texts) {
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
          seen.insert(word).second) {
        names.emplace_back(word);
      }
      i = end;
    }
  }
  return names;
}

std::vector<std::string> mentioned_names(std::string_view text) { return mentioned_names({&text, 1}); }

}  // namespace brevlo
