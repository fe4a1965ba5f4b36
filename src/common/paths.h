#pragma once

#include <string_view>

namespace brevlo {

// Whether `path` is `root` or lies below it, component-wise: "/a/b" is below
// "/a" and "/", "/a-b" is not below "/a".
bool is_at_or_below(std::string_view root, std::string_view path);

}  // namespace brevlo
