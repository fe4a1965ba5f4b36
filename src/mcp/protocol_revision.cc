/*
 * Translates between protocol revisions and their version texts through one table, and tells which
 * features a revision has from its place in the enum's order.
 */
#include "mcp/protocol_revision.h"

namespace brevlo {
namespace {

struct Spoken {
  Revision revision;
  std::string_view text;
};

// Newest first.
constexpr Spoken kSpoken[] = {
    {Revision::V2026_07_28, "2026-07-28"}, {Revision::V2025_11_25, "2025-11-25"}, {Revision::V2025_06_18, "2025-06-18"},
    {Revision::V2025_03_26, "2025-03-26"}, {Revision::V2024_11_05, "2024-11-05"},
};

}  // namespace

std::string_view revision_text(Revision revision) {
  for (const Spoken& spoken : kSpoken) {
    if (spoken.revision == revision) return spoken.text;
  }
  // Each named enumerator has its row, so only a value outside them gets here.
  return {};
}

std::optional<Revision> revision_named(std::string_view text) {
  for (const Spoken& spoken : kSpoken) {
    if (spoken.text == text) return spoken.revision;
  }
  return std::nullopt;
}

JsonArray spoken_revisions() {
  JsonArray texts;
  for (const Spoken& spoken : kSpoken) texts.emplace_back(spoken.text);
  return texts;
}

// Compares by order, so an enumerator added after this one counts as stateless too; one put in the
// wrong place would change the answers of all three predicates.
bool is_stateless(Revision revision) { return revision >= Revision::V2026_07_28; }

bool has_tool_annotations(Revision revision) { return revision >= Revision::V2025_03_26; }

bool has_structured_results(Revision revision) { return revision >= Revision::V2025_06_18; }

}  // namespace brevlo
