// One server session kept across edits of a tree: after every edit, its answer
// must be the one a fresh server without a cache gives for the tree as it
// stands, whatever the session kept from earlier requests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "cache/memory_cache.h"
#include "cache/racily_clean.h"
#include "mcp/server.h"
#include "indexer/build_context_map.h"
#include "support/git_repository.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using testing::TempTree;

// A get_map request, or a tools/call of the tool for the ranking named.
std::string request_line(const std::string& root, const std::string& ranking) {
  if (ranking.empty()) {
    return R"({"jsonrpc":"2.0","id":1,"method":"get_map","params":{"path":")" + root +
           R"(","budget":4611686018427387904}})";
  }
  return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" +
         root + R"(","budget":4611686018427387904,"ranking":")" + ranking + R"("}}})";
}

std::string respond(ServerSession& session, const std::string& line) {
  return handle_request_line(session, line).value_or("(no response)");
}

// The answers of `session` and of a fresh session, both given by a process
// without root's privileges, for which permission bits count.
std::pair<std::string, std::string> respond_unprivileged(ServerSession& session, const std::string& line) {
  if (::geteuid() != 0) {
    ServerSession fresh;
    return {respond(session, line), respond(fresh, line)};
  }
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return {"pipe failed", ""};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe_fds[0]);
    if (::setuid(65534) != 0) ::_exit(3);
    ServerSession fresh;
    const std::string answers = respond(session, line) + "\n" + respond(fresh, line);
    const bool written = ::write(pipe_fds[1], answers.data(), answers.size()) == static_cast<ssize_t>(answers.size());
    ::_exit(written ? 0 : 4);
  }
  ::close(pipe_fds[1]);
  std::string answers;
  char buffer[4096];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) answers.append(buffer, got);
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"child failed", ""};
  const std::size_t split = answers.find('\n');
  return {answers.substr(0, split), answers.substr(split + 1)};
}

// Rewrites a file with text of the same size and gives it back its
// modification time, as copy tools and checkouts do.
void edit_keeping_size_and_time(const TempTree& tree, const std::string& relative, const std::string& text) {
  struct stat before;
  ASSERT_EQ(::stat(tree.path(relative).c_str(), &before), 0);
  ASSERT_EQ(text.size(), static_cast<std::size_t>(before.st_size));
  tree.write(relative, text);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, tree.path(relative).c_str(), times, 0), 0);
}

void remove_file(const TempTree& tree, const std::string& relative) {
  ASSERT_EQ(::unlink(tree.path(relative).c_str()), 0);
}

struct Step {
  const char* name;
  std::function<void(const TempTree&)> edit;
  std::string root;                   // relative to the tree
  std::string shows;                  // a name the answer holds, or ""
  std::string hides;                  // a name it no longer holds, or ""
  std::vector<std::string> cached;    // kept after the request (roomy cache only)
  std::vector<std::string> uncached;  // not kept after the request
  bool unprivileged = false;          // request made without root's privileges
  std::string ranking{};              // of a tools/call request; "" asks get_map
};

const std::vector<Step>& steps() {
  static const std::vector<Step> table = {
      {"unchanged tree", [](const TempTree&) {}, "", "alpha", "", {"a.ts", "sub/h.py", "sub/deeper/j.ts"}, {}},
      {"same-size edit, modification time set back",
       [](const TempTree& t) { edit_keeping_size_and_time(t, "a.ts", "function alphz() {}\n"); }, "", "alphz", "alpha", {"b.ts"},
       {"a.ts"}},
      {"replace by rename (new inode, same size and time)",
       [](const TempTree& t) {
         struct stat before;
         ASSERT_EQ(::stat(t.path("b.ts").c_str(), &before), 0);
         t.write("b.new", "function bravz() {}\n");
         const struct timespec times[2] = {before.st_atim, before.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, t.path("b.new").c_str(), times, 0), 0);
         ASSERT_EQ(::rename(t.path("b.new").c_str(), t.path("b.ts").c_str()), 0);
       },
       "", "bravz", "bravo", {}, {"b.ts"}},
      {"delete", [](const TempTree& t) { remove_file(t, "c.ts"); }, "", "", "charlie", {}, {"c.ts"}},
      {"new file", [](const TempTree& t) { t.write("n.ts", "function novel() {}\n"); }, "", "novel", "", {}, {"n.ts"}},
      {"edit in the same second as the previous request",
       [](const TempTree& t) { edit_keeping_size_and_time(t, "n.ts", "function novem() {}\n"); }, "", "novem", "novel", {}, {"n.ts"}},
      {"file turned into a FIFO",
       [](const TempTree& t) {
         remove_file(t, "d.ts");
         t.fifo("d.ts");
       },
       "", "", "delta", {}, {"d.ts"}},
      {"file turned into a directory",
       [](const TempTree& t) {
         remove_file(t, "e.ts");
         t.write("e.ts/inner.ts", "function inner() {}\n");
       },
       "", "inner", "echo", {}, {"e.ts"}},
      {"permissions removed", [](const TempTree& t) { ASSERT_EQ(::chmod(t.path("f.ts").c_str(), 0), 0); }, "", "golf", "foxtrot", {},
       {}, true},
      {"ignore rule added", [](const TempTree& t) { t.write(".ignore", "g.ts\n"); }, "", "", "golf", {}, {"g.ts"}},
      {"ignore rule removed", [](const TempTree& t) { remove_file(t, ".ignore"); }, "", "golf", "", {"g.ts"}, {}},
      {"subdirectory of an earlier root", [](const TempTree&) {}, "sub", "hotel", "golf", {"sub/h.py", "g.ts"}, {}},
      {"edit below the subdirectory root",
       [](const TempTree& t) { edit_keeping_size_and_time(t, "sub/deeper/j.ts", "class Julies {}\n"); }, "sub", "Julies", "Juliet",
       {"sub/h.py"}, {"sub/deeper/j.ts"}},
      {"symlinked root", [](const TempTree& t) { t.symlink("sub", "link"); }, "link", "Julies", "golf", {"sub/h.py"}, {}},
      {"whole tree again", [](const TempTree&) {}, "", "golf", "alpha", {"g.ts", "sub/h.py"}, {}},
      {"references ranking after declarations runs", [](const TempTree&) {}, "", "golf", "", {"g.ts"}, {}, false,
       "references"},
      {"same-size edit under the references ranking",
       [](const TempTree& t) { edit_keeping_size_and_time(t, "sub/i.rs", "fn indie() {}\n"); }, "", "indie", "india",
       {"g.ts"}, {"sub/i.rs"}, false, "references"},
      {"declarations ranking after references runs", [](const TempTree&) {}, "", "indie", "", {"g.ts"}, {}, false,
       "declarations"},
  };
  return table;
}

void build_fixture(const TempTree& tree) {
  tree.write("a.ts", "function alpha() {}\n");
  tree.write("b.ts", "function bravo() {}\n");
  tree.write("c.ts", "function charlie() {}\n");
  tree.write("d.ts", "function delta() {}\n");
  tree.write("e.ts", "function echo() {}\n");
  tree.write("f.ts", "function foxtrot() {}\n");
  tree.write("g.ts", "function golf() {}\n");
  tree.write("sub/h.py", "def hotel():\n    pass\n");
  tree.write("sub/i.rs", "fn india() {}\n");
  tree.write("sub/deeper/j.ts", "class Juliet {}\n");
  // Uses of hotel lift sub/h.py under the references ranking.
  tree.write("k.ts", "function kilo() { return hotel(); }\n");
  tree.write("l.ts", "function lima() { return hotel(); }\n");
}
constexpr std::size_t kFixtureFiles = 12;

// A server's cache and watch, as the warm tests run it.
struct Config {
  const char* name;
  std::uint64_t cache_bytes;
  TreeWatch::Mode watch = TreeWatch::Mode::On;
};

TEST(WarmSession, EveryAnswerEqualsAFreshMapOfTheTreeAsItStands) {
  // A cap of 1500 bytes holds a few of the fixture's entries: every request
  // evicts. A watch taken for overflowed walks every tree again.
  const Config configs[] = {{"default cache", std::uint64_t{1} << 30},
                            {"cache off", 0},
                            {"tight cap", 1500},
                            {"watch forced to overflow", std::uint64_t{1} << 30, TreeWatch::Mode::Overflowing},
                            {"watch off", std::uint64_t{1} << 30, TreeWatch::Mode::Off}};
  std::vector<std::unique_ptr<TempTree>> trees;
  for (std::size_t i = 0; i < std::size(configs); ++i) {
    trees.push_back(std::make_unique<TempTree>());
    build_fixture(*trees.back());
  }
  // Only files whose times lie further back than the timestamp granularity
  // are kept; let the fixture's age past it.
  std::this_thread::sleep_for(std::chrono::nanoseconds(kTimestampGranularityNs) + std::chrono::milliseconds(100));

  for (std::size_t i = 0; i < std::size(configs); ++i) {
    const Config& config = configs[i];
    const TempTree& tree = *trees[i];
    std::vector<std::string> told;
    ServerSession session(ServerOptions{.index = {}, .cache_bytes = config.cache_bytes, .watch = config.watch},
                          Notifications{.send = {}, .diagnostics = [&told](std::string_view line) { told.emplace_back(line); }});
    ASSERT_EQ(session.cache() != nullptr, config.cache_bytes > 0) << config.name;

    // The cold request.
    {
      ServerSession fresh;
      ASSERT_EQ(respond(session, request_line(tree.root(), "")), respond(fresh, request_line(tree.root(), "")));
    }
    if (config.cache_bytes == (std::uint64_t{1} << 30)) {
      ASSERT_EQ(session.cache()->size(), kFixtureFiles) << "the fixture is too young to be kept";
    } else if (session.cache() != nullptr) {
      ASSERT_GT(session.cache()->size(), 0u);
      ASSERT_LT(session.cache()->size(), kFixtureFiles) << "the tight cap does not force eviction";
    }

    for (const Step& step : steps()) {
      SCOPED_TRACE(std::string(config.name) + ", step: " + step.name);
      step.edit(tree);
      const std::string line = request_line(tree.path(step.root), step.ranking);
      std::pair<std::string, std::string> answers;
      if (step.unprivileged) {
        answers = respond_unprivileged(session, line);
      } else {
        ServerSession fresh;
        answers = {respond(session, line), respond(fresh, line)};
      }
      EXPECT_EQ(answers.first, answers.second);
      EXPECT_NE(answers.first.find("\"result\""), std::string::npos) << answers.first;
      // The edit shows: a cache that served the old text would fail here.
      if (!step.shows.empty()) {
        EXPECT_NE(answers.first.find(step.shows), std::string::npos) << step.shows;
      }
      if (!step.hides.empty()) {
        EXPECT_EQ(answers.first.find(step.hides), std::string::npos) << step.hides;
      }

      const MemoryCache* cache = session.cache();
      if (cache == nullptr) continue;
      EXPECT_LE(cache->bytes(), config.cache_bytes);
      for (const std::string& path : step.uncached) EXPECT_FALSE(cache->contains(tree.path(path))) << path;
      if (config.cache_bytes != (std::uint64_t{1} << 30)) continue;
      for (const std::string& path : step.cached) EXPECT_TRUE(cache->contains(tree.path(path))) << path;
    }
    // An overflow is told once for each tree it happened to.
    if (config.watch == TreeWatch::Mode::Overflowing) {
      EXPECT_EQ(told.front(), "brevlo: " + tree.root() + ": its change events overflowed the kernel's queue; walking it again");
      EXPECT_EQ(std::set<std::string>(told.begin(), told.end()).size(), told.size());
    } else {
      EXPECT_EQ(told, std::vector<std::string>{}) << config.name;
    }
  }
}

// A session that changes its focus from request to request while files are
// edited between them: each answer is a fresh server's answer to the same
// call, and the edits show. On a watched tree a new focus ranks only what the
// focus adds: the tree is ranked once per state of it.
TEST(WarmSession, ChangingFocusBetweenEdits) {
  const Config configs[] = {{"default cache", std::uint64_t{1} << 30},
                            {"tight cap", 1500},
                            {"watch forced to overflow", std::uint64_t{1} << 30, TreeWatch::Mode::Overflowing}};
  std::vector<std::unique_ptr<TempTree>> trees;
  for (std::size_t i = 0; i < std::size(configs); ++i) {
    const TempTree& tree = *trees.emplace_back(std::make_unique<TempTree>());
    tree.write("src/parser.ts", "export function parseLine(text: string) { return tokenize(text); }\n");
    tree.write("src/lexer.ts", "export function tokenize(text: string) { return [text]; }\n");
    tree.write("src/printer.ts", "export function printTree(tree: string) { return tree; }\n");
    tree.write("src/main.ts", "printTree(parseLine('x'));\n");
    tree.write("test/parser.test.ts", "export function parsesOne() { parseLine('1'); }\n");
  }
  std::this_thread::sleep_for(std::chrono::nanoseconds(kTimestampGranularityNs) + std::chrono::milliseconds(100));

  struct FocusStep {
    const char* name;
    std::function<void(const TempTree&)> edit;
    std::string arguments;  // the tool's `focus`, `mentions`, `ranking` and `budget` arguments, as JSON
    std::string shows;      // text the answer must hold
    bool ranks_again;       // whether the tree is ranked again, the watch on
  };
  const FocusStep steps[] = {
      {"cold, focus on the parser", [](const TempTree&) {}, R"("focus":["src/parser.ts"])", "parsesOne", true},
      {"warm, focus on the printer", [](const TempTree&) {}, R"("focus":["src/printer.ts"])", "printTree", false},
      {"warm, focus on the lexer, another budget", [](const TempTree&) {}, R"("focus":["src/lexer.ts"],"budget":90)",
       "tokenize", false},
      {"warm, mentions", [](const TempTree&) {}, R"("mentions":["parsesOne"])", "parsesOne", false},
      {"the lexer gains a function, focus on it",
       [](const TempTree& t) {
         t.write("src/lexer.ts",
                 "export function tokenize(text: string) { return [text]; }\nexport function peekToken() {}\n");
       },
       R"("focus":["src/lexer.ts"])", "peekToken", true},
      {"a new focus after the edit", [](const TempTree&) {}, R"("focus":["test/parser.test.ts"])", "parsesOne",
       false},
      {"the printer uses it, mentions instead of a focus",
       [](const TempTree& t) {
         t.write("src/printer.ts", "export function printTree(tree: string) { peekToken(); return tree; }\n");
       },
       R"("mentions":["printTree"])", "printTree", true},
      {"a file removed, the focus on its directory",
       [](const TempTree& t) { std::filesystem::remove(t.path("test/parser.test.ts")); }, R"("focus":["src"])",
       "parseLine", true},
      {"no focus", [](const TempTree&) {}, R"("ranking":"references")", "tokenize", false},
      {"the same-size edit of a file, a new focus",
       [](const TempTree& t) {
         edit_keeping_size_and_time(t, "src/main.ts", "printTree(parseLine('y'));\n");
       },
       R"("focus":["src/main.ts"])", "parseLine", true},
  };
  for (std::size_t i = 0; i < std::size(configs); ++i) {
    const Config& config = configs[i];
    const TempTree& tree = *trees[i];
    ServerSession session(ServerOptions{.index = {}, .cache_bytes = config.cache_bytes, .watch = config.watch});
    std::uint64_t rankings = 0;
    for (const FocusStep& step : steps) {
      SCOPED_TRACE(std::string(config.name) + ", step: " + step.name);
      step.edit(tree);
      const std::string arguments = step.arguments.find("budget") == std::string::npos
                                        ? step.arguments + R"(,"budget":150)"
                                        : step.arguments;
      const std::string line =
          R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" +
          tree.root() + R"(",)" + arguments + "}}}";
      ServerSession fresh;
      const std::string answer = respond(session, line);
      EXPECT_EQ(answer, respond(fresh, line));
      EXPECT_NE(answer.find("\"isError\":false"), std::string::npos) << answer;
      EXPECT_NE(answer.find(step.shows), std::string::npos) << answer;
      const KeptTreeRanks* ranks = session.tree_ranks_of(tree.root());
      ASSERT_NE(ranks, nullptr);
      if (config.watch == TreeWatch::Mode::On) {
        rankings += step.ranks_again ? 1 : 0;
        EXPECT_EQ(ranks->keeps(), rankings);
      }
    }
    // Each refresh of an overflowed watch walks: no two requests see the same
    // state of the tree.
    if (config.watch == TreeWatch::Mode::Overflowing) {
      EXPECT_EQ(session.tree_ranks_of(tree.root())->keeps(), std::size(steps)) << config.name;
    }
    ASSERT_NE(session.cache(), nullptr);
    EXPECT_GT(session.cache()->size(), 0u) << config.name;
    if (config.cache_bytes < (std::uint64_t{1} << 30)) {
      EXPECT_LT(session.cache()->size(), 5u) << "the tight cap does not force eviction";
    }
  }
}

}  // namespace
}  // namespace brevlo

namespace brevlo {
namespace {

// A tools/call of get_map reading `languages` (JSON), at an unlimited budget.
std::string languages_request(const std::string& root, const std::string& languages) {
  return R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_map","arguments":{"path":")" + root +
         R"(","budget":4611686018427387904,"languages":)" + languages + "}}}";
}

// Requests that read other languages in turn, over a tree edited between
// them: each answer is a fresh session's, whatever the earlier requests left
// in the cache.
TEST(WarmSession, RequestsOfOtherLanguagesShareTheCache) {
  TempTree tree;
  tree.write("a.ts", "function alpha() {}\n");
  tree.write("cmd/main.go", "package main\n\nfunc Run() {}\n");
  tree.write("include/list.h", "struct list { int n; };\n");
  tree.write("src/list.c", "int count(void) { return 0; }\n");
  std::this_thread::sleep_for(std::chrono::nanoseconds(kTimestampGranularityNs) + std::chrono::milliseconds(100));

  ServerSession session(ServerOptions{.index = {}, .cache_bytes = std::uint64_t{1} << 30});
  struct Step {
    const char* what;
    std::function<void()> edit;
    std::string languages;
  } steps[] = {
      {"all", [] {}, R"("all")"},
      {"go alone", [] {}, R"(["go"])"},
      {"the first languages", [] {}, R"(["typescript","javascript","python","rust"])"},
      {"all again", [] {}, R"("all")"},
      {"c after list.c changed", [&] { tree.write("src/list.c", "int total(void) { return 1; }\n"); }, R"(["c"])"},
      {"go after main.go went", [&] { std::filesystem::remove(tree.path("cmd/main.go")); }, R"(["go"])"},
      {"all after both", [] {}, R"("all")"},
  };
  for (Step& step : steps) {
    step.edit();
    ServerSession fresh;
    const std::string line = languages_request(tree.root(), step.languages);
    EXPECT_EQ(respond(session, line), respond(fresh, line)) << step.what;
  }
  // The .h entry made by the first request still serves: only the files of
  // the languages a run reads are dropped when its walk did not yield them.
  EXPECT_TRUE(session.cache()->contains(tree.path("include/list.h")));
  EXPECT_FALSE(session.cache()->contains(tree.path("cmd/main.go")));
}

}  // namespace
}  // namespace brevlo

namespace brevlo {
namespace {

// A commit moves HEAD without changing a file of the tree: a warm focused
// answer that reads the history is made again, not given as before.
TEST(WarmSession, ACommitChangesAnAnswerThatReadsTheHistory) {
  if (!testing::GitRepository::git_installed()) GTEST_SKIP() << "git is not installed";
  TempTree tree;
  testing::GitRepository repository(tree, "r");
  testing::make_partner_project(tree, repository);
  // Changed together in the work tree, not yet committed.
  tree.write("r/src/focus.py", "def focus_function():\n    pass\n\n\nclass FocusThing:\n    pass\n# 3\n");
  tree.write("r/src/lonely.py", "def lonely_function():\n    pass\n");
  // Worked on lately: weighs more with or without a focus.
  tree.write("r/src/user6.py", "from focus import focus_function\n\n\ndef user_6_calls():\n    focus_function()\n");
  ServerOptions options;
  options.cache_bytes = std::uint64_t{1} << 26;
  ServerSession session(options);
  // Focused, the history gives the focus's partners; with or without a
  // focus, it weighs what was worked on lately.
  RankingRequest focused{.ranking = Ranking::References, .history = true};
  focused.focus.paths = {"focus.py"};
  const RankingRequest unfocused{.ranking = Ranking::References, .history = true};
  // Below the repository's top, whose .git the watch does not see.
  const std::string root = tree.path("r/src");
  auto fresh = [&](const RankingRequest& request, std::uint64_t budget) {
    return build_context_map(root, budget, request)->map;
  };
  auto warm = [&](const RankingRequest& request, std::uint64_t budget) {
    return session.build_map(root, budget, request, LanguageSelection::first_languages(),
                             std::numeric_limits<std::uint64_t>::max())
        ->map;
  };
  const ContextMap focused_before = fresh(focused, 130);
  const ContextMap unfocused_before = fresh(unfocused, 200);
  EXPECT_EQ(warm(focused, 130), focused_before);
  EXPECT_EQ(warm(unfocused, 200), unfocused_before);
  EXPECT_EQ(warm(focused, 130), focused_before);
  EXPECT_EQ(warm(unfocused, 200), unfocused_before);
  ASSERT_TRUE(repository.run("add -A && git commit -q -m again"));
  const ContextMap focused_after = fresh(focused, 130);
  const ContextMap unfocused_after = fresh(unfocused, 200);
  ASSERT_NE(focused_after, focused_before);
  ASSERT_NE(unfocused_after, unfocused_before);
  EXPECT_EQ(warm(unfocused, 200), unfocused_after);
  EXPECT_EQ(warm(focused, 130), focused_after);
}

}  // namespace
}  // namespace brevlo
