#pragma once

#include <cstdint>
#include <limits>

namespace brevlo {

// What extraction gathers from each file besides its symbols. Decided once
// per request from what its ranking needs; results made with more serve
// requests that ask for less.
struct Gathering {
  bool uses = false;  // the names the file uses, for the ranking by references

  bool operator==(const Gathering&) const = default;
};

// What a run hands on of each file beyond what its gathering asks, which a
// cache may leave out of a result it finds where copying costs: a map shows
// no extents, and a map ranked by references no more than the first bytes of
// a signature.
struct HandedOn {
  bool extents = true;
  std::uint64_t signature_bytes = std::numeric_limits<std::uint64_t>::max();  // each signature keeps at least these

  bool whole() const { return extents && signature_bytes == std::numeric_limits<std::uint64_t>::max(); }
  bool operator==(const HandedOn&) const = default;
};

// Whether a result gathered as `made` holds all that `asked` needs.
inline bool serves(const Gathering& made, const Gathering& asked) { return made.uses || !asked.uses; }

// What produces extraction results in this build: the program's version,
// the revision of the extraction code, and every language's row with its
// grammar's symbols and fields. Two builds with the same identity extract
// the same results from the same text, so a result kept under one identity
// may stand for another only when they are equal.
std::uint64_t extractor_identity();

}  // namespace brevlo
