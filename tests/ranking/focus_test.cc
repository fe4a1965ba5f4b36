/*
 * Checks the two readers of a focus: mentioned_names, which takes names out of free text, and
 * paths_in_focus, which gives one 0 or 1 for each mapped path. Both are plain functions of their
 * arguments, so the tests are tables of input and expected result.
 */
#include "ranking/focus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brevlo {
namespace {

// Names shorter than three characters are dropped, such as "is" and the "ts" of app.ts. A run that
// starts with a digit is skipped whole: 2fa3 does not leave "fa3" behind. Repeats are found with
// case kept, so Store and store are two names.
TEST(MentionedNames, NamesOfFreeText) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"empty", "", {}},
      {"one name", "parse_budget", {"parse_budget"}},
      {"a sentence", "Make renderMap() skip $cache when the map is empty.",
       {"Make", "renderMap", "skip", "$cache", "when", "the", "map", "empty"}},
      {"each once, in order", "Store store Store _id __init__", {"Store", "store", "_id", "__init__"}},
      {"digits continue a name but never start one", "x86 8k 2fa3 utf8_decode", {"x86", "utf8_decode"}},
      {"paths and members split", "src/app.ts: App.render", {"src", "app", "App", "render"}},
      {"non-ASCII bytes belong to names", "caf\xC3\xA9 na\xC3\xAFve", {"caf\xC3\xA9", "na\xC3\xAFve"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(mentioned_names(c.text), c.names);
  }
}

TEST(MentionedNames, EachNameOnceOverSeveralTexts) {
  const std::string_view texts[] = {"Store store", "", "store _id Store", "__init__ _id"};
  EXPECT_EQ(mentioned_names(texts), (std::vector<std::string>{"Store", "store", "_id", "__init__"}));
}

}  // namespace
}  // namespace brevlo

namespace brevlo {
namespace {

// Folders match by whole parts of a path, so src/lib does not take src/library.ts. A path that
// finds nothing climbs: src/empty/deeper ends at src, docs/x at the root.
TEST(PathsInFocus, FilesAndFoldersAndTheNearestFolderThatHoldsFiles) {
  const std::string_view paths[] = {"src/a.ts", "src/lib/b.ts", "src/library.ts", "test/c.ts", "README.md"};
  struct Case {
    const char* what;
    std::vector<std::string> focus;
    std::vector<std::uint8_t> expected;
  } cases[] = {
      {"nothing", {}, {0, 0, 0, 0, 0}},
      {"a file", {"src/a.ts"}, {1, 0, 0, 0, 0}},
      {"a folder, not a name that starts like it", {"src/lib"}, {0, 1, 0, 0, 0}},
      {"two", {"test", "src/lib/b.ts"}, {0, 1, 0, 1, 0}},
      {"a file that is not there: its folder", {"src/lib/gone.ts"}, {0, 1, 0, 0, 0}},
      {"a folder of nothing mapped: the nearest above", {"src/empty/deeper"}, {1, 1, 1, 0, 0}},
      {"the root", {""}, {1, 1, 1, 1, 1}},
      {"nothing near: the root", {"docs/x"}, {1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(paths_in_focus(paths, c.focus), c.expected);
    // Past kFocusPathsSearched the focus paths are found another way; each
    // repeated as often must give the same.
    std::vector<std::string> repeated;
    // An empty focus would never grow past the limit, so it is kept out of this loop.
    while (!c.focus.empty() && repeated.size() <= kFocusPathsSearched) {
      repeated.insert(repeated.end(), c.focus.begin(), c.focus.end());
    }
    EXPECT_EQ(paths_in_focus(paths, repeated), c.expected) << "repeated " << repeated.size() << " times";
  }
}

}  // namespace
}  // namespace brevlo
