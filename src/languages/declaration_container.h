#pragma once

#include <tree_sitter/api.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "languages/language.h"

namespace brevlo {

// Bytes [start, end) of a text.
struct TextSpan {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};

// Where a declaration names what it belongs to itself, whatever it sits in:
// a Go method's receiver type, the qualifier of a C++ definition written out
// of its class (`A::f`, found as the `kind` the names in code gave). None
// for every other declaration.
std::optional<TextSpan> stated_container(Language language, TSNode item, TSNode name, std::optional<TSNode> kind);

// A block that holds declarations without being one: a Rust `impl` or
// `trait` block, with where its type's name is written.
struct ContainerBlock {
  TextSpan block;
  TextSpan type;
};

// The impl and trait blocks of a Rust tree, at its top level and inside its
// modules, in the order of the text. Nothing for the other languages.
void find_container_blocks(Language language, TSNode root, std::vector<ContainerBlock>& blocks);

// A container's name from the way it is written: the last segment of a path
// (`a::B`, `a.B`), without generic or template arguments, pointers or
// references (`*Set[T]` is `Set`, `ns::Map<K, V>::` is `Map`).
std::string_view container_name(std::string_view written);

}  // namespace brevlo
