#include "languages/provided_names.h"

#include <gtest/gtest.h>

#include <string>

namespace brevlo {
namespace {

TEST(LanguageProvides, NamesOfEachLanguage) {
  struct Case {
    Language language;
    const char* name;
    bool provided;
  } cases[] = {
      {Language::Rust, "unwrap", true},
      {Language::Rust, "is_some", true},
      {Language::Rust, "Result", true},
      {Language::Rust, "Path", true},
      {Language::Rust, "into", true},
      {Language::Rust, "Unwrap", false},  // case counts
      {Language::Rust, "render_map", false},
      {Language::Rust, "__init__", false},  // another language's
      {Language::TypeScript, "slice", true},
      {Language::TypeScript, "addEventListener", true},
      {Language::TypeScript, "options", true},
      {Language::TypeScript, "Promise", true},
      {Language::Tsx, "then", true},
      {Language::Tsx, "querySelector", true},
      {Language::TypeScript, "Slice", false},
      {Language::TypeScript, "unwrap", false},
      {Language::TypeScript, "renderMap", false},
      {Language::Python, "__init__", true},
      {Language::Python, "__enter__", true},
      {Language::Python, "isinstance", true},
      {Language::Python, "append", true},
      {Language::Python, "Optional", true},
      {Language::Python, "__INIT__", false},
      {Language::Python, "annotations", false},
      {Language::Python, "convert_budget", false},
      {Language::Rust, "ptr", true},  // a module of std: `use std::ptr`
      {Language::Rust, "hash_map", true},
      {Language::Rust, "bool", true},  // a primitive type, beside `u8` and `str`
      {Language::Rust, "Ready", true},     // variants of std's enums: `Poll::Ready`
      {Language::Rust, "Acquire", true},   // `atomic::Ordering::Acquire`
      {Language::Rust, "Borrowed", true},  // `Cow::Borrowed`
      {Language::Rust, "Output", true},    // associated types: `type Output = ...`
      {Language::Rust, "Target", true},
      {Language::Go, "len", true},
      {Language::Go, "Errorf", true},
      {Language::Go, "ServeHTTP", true},
      {Language::Go, "errorf", false},
      {Language::Java, "toString", true},
      {Language::Java, "ArrayList", true},
      {Language::Java, "tostring", false},
      {Language::C, "malloc", true},
      {Language::C, "size_t", true},
      {Language::C, "push_back", false},  // C++'s
      {Language::Cpp, "push_back", true},
      {Language::Cpp, "unique_ptr", true},
      {Language::Cpp, "memcpy", true},  // C's, through a header
      {Language::CSharp, "ToString", true},
      {Language::CSharp, "FirstOrDefault", true},
      {Language::CSharp, "toString", false},
      {Language::Ruby, "each", true},
      {Language::Ruby, "respond_to?", true},
      {Language::Ruby, "respond_to", false},
      {Language::Php, "__construct", true},
      {Language::Php, "offsetGet", true},
      {Language::Php, "array_map", true},
      {Language::Php, "ArrayMap", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(language_row(c.language).name) + " " + c.name);
    EXPECT_EQ(language_provides(c.language, c.name), c.provided);
  }
}

// The ends of a list and the spaces between its names are found or not, as
// a search that misses its bounds would show.
TEST(LanguageProvides, EdgesOfTheLists) {
  struct Case {
    Language language;
    std::string name;
    bool provided;
  } cases[] = {
      {Language::Rust, "", false},
      {Language::Rust, "AcqRel", true},      // the first
      {Language::Rust, "zip", true},         // the last
      {Language::Rust, "zzz", false},        // past the last
      {Language::Rust, "A", false},          // before the first
      {Language::Rust, "unwrap_", false},    // between two names
      {Language::Rust, "unwra", false},
      {Language::Rust, std::string("unwrap\0", 7), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(language_provides(c.language, c.name), c.provided);
  }
}

}  // namespace
}  // namespace brevlo
