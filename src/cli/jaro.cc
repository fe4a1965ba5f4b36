#include "cli/jaro.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "common/utf8.h"

namespace brevlo {
namespace {

// The scalar values of `text`, one per sequence; an invalid sequence counts
// as one value of its own lead byte (words given to the tips are valid text).
std::vector<char32_t> scalar_values(std::string_view text) {
  std::vector<char32_t> values;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = std::min(utf8_sequence_length(lead), text.size() - i);
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) value = (value << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    values.push_back(value);
    i += length;
  }
  return values;
}

}  // namespace

double jaro_similarity(std::string_view a_text, std::string_view b_text) {
  const std::vector<char32_t> a = scalar_values(a_text);
  const std::vector<char32_t> b = scalar_values(b_text);
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;

  // Two equal values count as matching only within this distance of each other.
  const std::size_t longer = std::max(a.size(), b.size());
  const std::size_t window = longer / 2 > 0 ? longer / 2 - 1 : 0;

  std::vector<bool> a_matched(a.size(), false);
  std::vector<bool> b_matched(b.size(), false);
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t from = i > window ? i - window : 0;
    const std::size_t to = std::min(b.size(), i + window + 1);
    for (std::size_t j = from; j < to; ++j) {
      if (!b_matched[j] && a[i] == b[j]) {
        a_matched[i] = b_matched[j] = true;
        ++matches;
        break;
      }
    }
  }
  if (matches == 0) return 0.0;

  // Matched values that stand in a different order, counted in halves.
  std::size_t out_of_order = 0;
  std::size_t j = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_matched[j]) ++j;
    if (a[i] != b[j]) ++out_of_order;
    ++j;
  }
  const double m = static_cast<double>(matches);
  const double transpositions = static_cast<double>(out_of_order) / 2.0;
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) + (m - transpositions) / m) / 3.0;
}

}  // namespace brevlo
