#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace brevlo {

// A name as the references ranking counts it: a 64-bit hash of its bytes.
// Eight bytes per distinct name per file keep the uses of a large tree small
// (next's 84 MB of source give about 1.6 million), and two names that
// collide only ever merge their counts.
using NameId = std::uint64_t;

NameId name_id(std::string_view name);

// What a file's text tells the references ranking.
struct FileUses {
  std::vector<NameId> names;  // every identifier-like token of the text, sorted, each once
  bool generated = false;     // says so near the top ("@generated", "do not edit", ...)
  bool minified = false;      // most of its bytes in very long lines

  bool operator==(const FileUses&) const = default;
};

// The uses of `text`. Tokens are runs of ASCII letters, digits, '_', '$' and
// non-ASCII bytes that do not start with a digit, comments and strings
// included: a name mentioned in a comment is a use too, and a scan of the
// text costs a fraction of what walking the syntax tree does.
FileUses gather_uses(std::string_view text);

}  // namespace brevlo
