#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevlo {

// What the patterns of one ignore file say about a path.
enum class IgnoreMatch : std::uint8_t { None, Ignore, Keep };

// The patterns of one ignore file in the gitignore format, compiled once and
// matched many times. Matching follows git's rules byte for byte (wildmatch
// with its pathname flag for patterns holding a slash, the basename for the
// others), case-sensitive.
class IgnorePatterns {
 public:
  IgnorePatterns() = default;

  // Compiles the text of an ignore file. Lines that cannot match anything (an
  // unterminated bracket, a trailing backslash) are kept but never match.
  static IgnorePatterns compile(std::string_view text);

  bool empty() const { return patterns_.empty(); }

  // The decision of the last pattern matching `relative_path` (relative to the
  // directory the patterns belong to, '/'-separated, no leading '/'), or None.
  // Does not look at the parent directories of the path.
  IgnoreMatch match(std::string_view relative_path, bool is_dir) const;

  // One step of a compiled glob. Steps form a small automaton that is run
  // over the text with a set of live positions, so that no pattern (however
  // many stars it holds) costs more than text length times pattern length.
  struct Step {
    enum class Kind : std::uint8_t {
      Byte,      // one given byte
      AnyByte,   // '?': one byte other than '/'
      Class,     // a bracket expression (never '/')
      Star,      // '*': any run of bytes without '/'
      GlobStar,  // '**' between slashes: any run of bytes
      SkipTo,    // the choice at '**/': go on, or jump past the '**/' steps
    };
    Kind kind;
    std::uint8_t byte = 0;
    std::uint32_t operand = 0;  // Class: index into `classes`; SkipTo: target step
  };

  struct Pattern {
    enum class Shape : std::uint8_t {
      Literal,  // no wildcard: the whole text (or basename) equals `literal`
      Suffix,   // '*' then no wildcard: the basename ends with `literal`
      Glob,     // starts with `literal`, the rest runs through `steps`
      Never,    // malformed: matches nothing
    };
    Shape shape = Shape::Never;
    bool negated = false;
    bool directory_only = false;
    bool basename_only = false;  // no '/' in the pattern: matches the basename at any depth
    std::string literal;
    std::vector<Step> steps;
    std::vector<std::bitset<256>> classes;
  };

 private:
  std::vector<Pattern> patterns_;
};

}  // namespace brevlo
