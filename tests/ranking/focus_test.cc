#include "ranking/focus.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace brevlo {
namespace {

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
