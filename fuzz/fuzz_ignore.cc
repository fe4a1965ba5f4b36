// The ignore-pattern compiler and matcher on arbitrary pattern files and
// paths: never crashes, stays within the time limit however many '*' and '**'
// the patterns hold (the fuzzer's -timeout catches a blow-up), and a file
// name escaped byte by byte always matches itself.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "discovery/ignore_pattern.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Input: the ignore file's text, a NUL byte, then the path to match.
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\0');
  if (split == std::string_view::npos) return 0;
  const std::string_view text = input.substr(0, split);
  const std::string_view path = input.substr(split + 1);

  const auto patterns = brevlo::IgnorePatterns::compile(text);
  patterns.match(path, false);
  patterns.match(path, true);

  // Every byte of a single name escaped with a backslash is a literal
  // pattern for exactly that name.
  if (path.empty() || path.find_first_of(std::string_view("/\n\r\0", 4)) != std::string_view::npos) return 0;
  std::string literal;
  for (char c : path) {
    literal += '\\';
    literal += c;
  }
  const auto exact = brevlo::IgnorePatterns::compile(literal);
  if (exact.match(path, false) != brevlo::IgnoreMatch::Ignore) std::abort();
  if (exact.match(path, true) != brevlo::IgnoreMatch::Ignore) std::abort();
  // Appending it to the fuzzed file makes it the last matching line.
  const auto appended = brevlo::IgnorePatterns::compile(std::string(text) + "\n" + literal);
  if (appended.match(path, false) != brevlo::IgnoreMatch::Ignore) std::abort();
  return 0;
}
