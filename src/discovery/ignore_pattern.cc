#include "discovery/ignore_pattern.h"

#include <algorithm>
#include <array>
#include <optional>

namespace brevlo {
namespace {

using Step = IgnorePatterns::Step;
using Pattern = IgnorePatterns::Pattern;

bool is_glob_special(char c) { return c == '*' || c == '?' || c == '[' || c == '\\'; }

// Length of the leading part without any wildcard or escape.
std::size_t literal_length(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && !is_glob_special(s[i])) ++i;
  return i;
}

// git drops trailing spaces unless the last one is escaped by a backslash;
// tabs and other blanks stay.
std::string_view trim_trailing_spaces(std::string_view line) {
  std::optional<std::size_t> first_trailing_space;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (c == ' ') {
      if (!first_trailing_space) first_trailing_space = i;
      continue;
    }
    if (c == '\\') {
      ++i;
      if (i == line.size()) return line;
    }
    first_trailing_space.reset();
  }
  return first_trailing_space ? line.substr(0, *first_trailing_space) : line;
}

// Membership in the named POSIX classes, ASCII only and with git's own notion
// of space (no vertical tab or form feed).
std::optional<std::bitset<256>> named_class(std::string_view name) {
  std::bitset<256> set;
  auto add_if = [&set](auto predicate) {
    for (int c = 0; c < 128; ++c) {
      if (predicate(c)) set.set(c);
    }
  };
  auto upper = [](int c) { return c >= 'A' && c <= 'Z'; };
  auto lower = [](int c) { return c >= 'a' && c <= 'z'; };
  auto digit = [](int c) { return c >= '0' && c <= '9'; };
  auto alpha = [&](int c) { return upper(c) || lower(c); };
  auto alnum = [&](int c) { return alpha(c) || digit(c); };
  auto graph = [](int c) { return c > 0x20 && c < 0x7f; };
  if (name == "alnum") {
    add_if(alnum);
  } else if (name == "alpha") {
    add_if(alpha);
  } else if (name == "blank") {
    add_if([](int c) { return c == ' ' || c == '\t'; });
  } else if (name == "cntrl") {
    add_if([](int c) { return c < 0x20 || c == 0x7f; });
  } else if (name == "digit") {
    add_if(digit);
  } else if (name == "graph") {
    add_if(graph);
  } else if (name == "lower") {
    add_if(lower);
  } else if (name == "print") {
    add_if([&](int c) { return c == ' ' || graph(c); });
  } else if (name == "punct") {
    add_if([&](int c) { return graph(c) && !alnum(c); });
  } else if (name == "space") {
    add_if([](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
  } else if (name == "upper") {
    add_if(upper);
  } else if (name == "xdigit") {
    add_if([&](int c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
  } else {
    return std::nullopt;
  }
  return set;
}

// Parses the bracket expression opening at s[start] the way git's wildmatch
// reads it: a ']' right after the opening (or after '!'/'^') is a member,
// '-' between two members makes a range, "[:name:]" adds a class, a backslash
// escapes. Returns the byte set and the index after the closing ']', or none
// when the expression is malformed (git then matches nothing).
std::optional<std::pair<std::bitset<256>, std::size_t>> parse_bracket(std::string_view s, std::size_t start) {
  std::bitset<256> set;
  std::size_t j = start + 1;
  bool negated = false;
  if (j < s.size() && (s[j] == '!' || s[j] == '^')) {
    negated = true;
    ++j;
  }
  int previous = 0;  // the last single member, 0 after a range or class
  while (true) {
    if (j >= s.size()) return std::nullopt;
    auto c = static_cast<unsigned char>(s[j]);
    if (c == '\\') {
      if (++j >= s.size()) return std::nullopt;
      c = static_cast<unsigned char>(s[j]);
      set.set(c);
      previous = c;
    } else if (c == '-' && previous != 0 && j + 1 < s.size() && s[j + 1] != ']') {
      ++j;
      auto high = static_cast<unsigned char>(s[j]);
      if (high == '\\') {
        if (++j >= s.size()) return std::nullopt;
        high = static_cast<unsigned char>(s[j]);
      }
      for (int b = previous; b <= high; ++b) set.set(b);
      previous = 0;
    } else if (c == '[' && j + 1 < s.size() && s[j + 1] == ':') {
      std::size_t name_start = j + 2;
      std::size_t close = s.find(']', name_start);
      if (close == std::string_view::npos) return std::nullopt;
      if (close == name_start || s[close - 1] != ':') {
        // Not a class after all: the '[' is an ordinary member.
        set.set('[');
        previous = '[';
      } else {
        auto members = named_class(s.substr(name_start, close - 1 - name_start));
        if (!members) return std::nullopt;
        set |= *members;
        previous = 0;
        j = close;
      }
    } else {
      set.set(c);
      previous = c;
    }
    ++j;
    if (j >= s.size()) return std::nullopt;
    if (s[j] == ']') break;
  }
  if (negated) set.flip();
  set.reset('/');
  return std::make_pair(set, j + 1);
}

// Compiles s[from..] into steps. `pathname` is false for basename patterns,
// where no '/' can occur in the subject and every star is a plain star. For
// pathname patterns a run of stars crosses '/' only when it stands between
// slashes; git counts the end of the literal prefix it strips before
// matching as a start too ("a/b**" matches "a/bc/d"), and so do we.
bool compile_steps(std::string_view s, std::size_t from, bool pathname, Pattern& pattern) {
  std::size_t i = from;
  auto push = [&pattern](Step::Kind kind, std::uint8_t byte = 0, std::uint32_t operand = 0) {
    pattern.steps.push_back(Step{kind, byte, operand});
  };
  while (i < s.size()) {
    char c = s[i];
    if (c == '\\') {
      if (i + 1 >= s.size()) return false;
      push(Step::Kind::Byte, static_cast<std::uint8_t>(s[i + 1]));
      i += 2;
    } else if (c == '?') {
      push(Step::Kind::AnyByte);
      ++i;
    } else if (c == '[') {
      auto bracket = parse_bracket(s, i);
      if (!bracket) return false;
      pattern.classes.push_back(bracket->first);
      push(Step::Kind::Class, 0, static_cast<std::uint32_t>(pattern.classes.size() - 1));
      i = bracket->second;
    } else if (c == '*') {
      std::size_t j = i;
      while (j < s.size() && s[j] == '*') ++j;
      bool bounded = pathname && j - i >= 2 && (i == from || s[i - 1] == '/') &&
                     (j == s.size() || s[j] == '/' || (s[j] == '\\' && j + 1 < s.size() && s[j + 1] == '/'));
      if (!bounded) {
        push(Step::Kind::Star);
        i = j;
      } else if (j < s.size() && s[j] == '/') {
        // "**/" matches nothing at all, or any text ending in '/'.
        auto after = static_cast<std::uint32_t>(pattern.steps.size() + 3);
        push(Step::Kind::SkipTo, 0, after);
        push(Step::Kind::GlobStar);
        push(Step::Kind::Byte, '/');
        i = j + 1;
      } else {
        push(Step::Kind::GlobStar);
        i = j;
      }
    } else {
      push(Step::Kind::Byte, static_cast<std::uint8_t>(c));
      ++i;
    }
  }
  return true;
}

std::optional<Pattern> compile_line(std::string_view line) {
  Pattern pattern;
  if (!line.empty() && line.front() == '!') {
    pattern.negated = true;
    line.remove_prefix(1);
  }
  if (!line.empty() && line.back() == '/') {
    pattern.directory_only = true;
    line.remove_suffix(1);
  }
  pattern.basename_only = line.find('/') == std::string_view::npos;
  if (!pattern.basename_only && line.front() == '/') line.remove_prefix(1);
  // An empty pattern matches nothing; leave it out.
  if (line.empty()) return std::nullopt;

  std::size_t prefix = literal_length(line);
  if (prefix == line.size()) {
    pattern.shape = Pattern::Shape::Literal;
    pattern.literal = line;
  } else if (pattern.basename_only && line.front() == '*' && literal_length(line.substr(1)) == line.size() - 1) {
    pattern.shape = Pattern::Shape::Suffix;
    pattern.literal = line.substr(1);
  } else if (compile_steps(line, prefix, !pattern.basename_only, pattern)) {
    pattern.shape = Pattern::Shape::Glob;
    pattern.literal = line.substr(0, prefix);
  } else {
    pattern.shape = Pattern::Shape::Never;
    pattern.steps.clear();
    pattern.classes.clear();
  }
  return pattern;
}

// Runs the steps over `text` keeping the set of live step positions: linear
// in the text for a given pattern, with no backtracking at all.
bool run_steps(const Pattern& pattern, std::string_view text) {
  const std::vector<Step>& steps = pattern.steps;
  const std::size_t n = steps.size();
  const std::size_t words = (n + 1 + 63) / 64;
  std::array<std::uint64_t, 8> inline_words{};
  std::vector<std::uint64_t> heap_words;
  std::uint64_t* current = inline_words.data();
  if (words > inline_words.size() / 2) {
    heap_words.assign(2 * words, 0);
    current = heap_words.data();
  }
  std::uint64_t* next = current + words;
  auto test = [](const std::uint64_t* set, std::size_t i) { return (set[i / 64] >> (i % 64)) & 1U; };
  auto set_bit = [](std::uint64_t* set, std::size_t i) { set[i / 64] |= std::uint64_t{1} << (i % 64); };
  // Follows the moves that consume nothing; they all lead forward.
  auto follow_empty_moves = [&](std::uint64_t* set) {
    for (std::size_t i = 0; i < n; ++i) {
      if (!test(set, i)) continue;
      switch (steps[i].kind) {
        case Step::Kind::Star:
        case Step::Kind::GlobStar:
          set_bit(set, i + 1);
          break;
        case Step::Kind::SkipTo:
          set_bit(set, i + 1);
          set_bit(set, steps[i].operand);
          break;
        default:
          break;
      }
    }
  };

  set_bit(current, 0);
  follow_empty_moves(current);
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    std::fill(next, next + words, 0);
    bool alive = false;
    for (std::size_t w = 0; w < words; ++w) {
      for (std::uint64_t bits = current[w]; bits != 0; bits &= bits - 1) {
        std::size_t i = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
        if (i >= n) continue;
        const Step& step = steps[i];
        switch (step.kind) {
          case Step::Kind::Byte:
            if (c == step.byte) set_bit(next, i + 1), alive = true;
            break;
          case Step::Kind::AnyByte:
            if (c != '/') set_bit(next, i + 1), alive = true;
            break;
          case Step::Kind::Class:
            if (pattern.classes[step.operand].test(c)) set_bit(next, i + 1), alive = true;
            break;
          case Step::Kind::Star:
            if (c != '/') set_bit(next, i), alive = true;
            break;
          case Step::Kind::GlobStar:
            set_bit(next, i);
            alive = true;
            break;
          case Step::Kind::SkipTo:
            break;
        }
      }
    }
    if (!alive) return false;
    follow_empty_moves(next);
    std::swap(current, next);
  }
  return test(current, n);
}

bool matches(const Pattern& pattern, std::string_view subject) {
  switch (pattern.shape) {
    case Pattern::Shape::Literal:
      return subject == pattern.literal;
    case Pattern::Shape::Suffix:
      return subject.ends_with(pattern.literal);
    case Pattern::Shape::Glob:
      return subject.starts_with(pattern.literal) && run_steps(pattern, subject.substr(pattern.literal.size()));
    case Pattern::Shape::Never:
      return false;
  }
  return false;
}

}  // namespace

IgnorePatterns IgnorePatterns::compile(std::string_view text) {
  IgnorePatterns result;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.back() == '\r') line.remove_suffix(1);
    // git keeps lines as C strings: a NUL byte ends the pattern.
    line = line.substr(0, line.find('\0'));
    line = trim_trailing_spaces(line);
    if (auto pattern = compile_line(line)) result.patterns_.push_back(std::move(*pattern));
  }
  return result;
}

IgnoreMatch IgnorePatterns::match(std::string_view relative_path, bool is_dir) const {
  std::size_t slash = relative_path.rfind('/');
  std::string_view basename = slash == std::string_view::npos ? relative_path : relative_path.substr(slash + 1);
  for (auto it = patterns_.rbegin(); it != patterns_.rend(); ++it) {
    if (it->directory_only && !is_dir) continue;
    if (matches(*it, it->basename_only ? basename : relative_path)) {
      return it->negated ? IgnoreMatch::Keep : IgnoreMatch::Ignore;
    }
  }
  return IgnoreMatch::None;
}

}  // namespace brevlo
