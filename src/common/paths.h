#pragma once

#include <string_view>

namespace brevlo {

// Whether `path` is `root` or lies below it, component-wise: "/a/b" is below
// "/a" and "/", "/a-b" is not below "/a".
bool is_at_or_below(std::string_view root, std::string_view path);

// The parts of a "/"-separated path: "src/a" and "b.test.ts" of
// "src/a/b.test.ts", its stem "b" (the name up to its first '.'); the
// directory of a name without '/' is "".
std::string_view directory_of(std::string_view path);
std::string_view file_name(std::string_view path);
std::string_view file_stem(std::string_view path);

}  // namespace brevlo
