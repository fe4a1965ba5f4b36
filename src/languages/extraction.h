#pragma once

#include <cstdint>

namespace brevlo {

// What extraction gathers from each file besides its symbols. Decided once
// per request from what its ranking needs; results made with more serve
// requests that ask for less.
struct Gathering {
  bool uses = false;  // the names the file uses, for the ranking by references

  bool operator==(const Gathering&) const = default;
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
