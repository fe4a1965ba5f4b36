#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "json/json_value.h"

namespace brevlo {

// The revisions of the Model Context Protocol the server speaks, oldest
// first, so that "at least" reads as a comparison.
enum class Revision : std::uint8_t { V2024_11_05, V2025_03_26, V2025_06_18, V2025_11_25, V2026_07_28 };

// The newest revision that opens with the `initialize` handshake: what a
// client that names no revision, or one not spoken, is served under.
inline constexpr Revision kNewestHandshakeRevision = Revision::V2025_11_25;

// "2025-06-18" and so on.
std::string_view revision_text(Revision revision);

// The revision a version text names, when it is spoken.
std::optional<Revision> revision_named(std::string_view text);

// Every revision's text, newest first: server/discover's supportedVersions
// and the list in an UnsupportedProtocolVersion error.
JsonArray spoken_revisions();

// From 2026-07-28: no handshake; every request names its revision and the
// client's capabilities in `_meta`, and results carry `resultType` and the
// server's identity.
bool is_stateless(Revision revision);

// From 2025-03-26: tools carry annotations (hints such as readOnlyHint).
bool has_tool_annotations(Revision revision);

// From 2025-06-18: tools carry a title and an output schema, and their
// results structured content.
bool has_structured_results(Revision revision);

}  // namespace brevlo
