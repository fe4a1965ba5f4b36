// The map command's progress line, end to end: the built program on a tree
// large enough to take more than a second, with standard error on a
// pseudo-terminal or not.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "cli/run_binary.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using namespace brevlo::testing;

// A TypeScript file of a few kilobytes with a handful of symbols.
std::string source_file(int n) {
  std::string text;
  for (int c = 0; c < 6; ++c) {
    const std::string name = "Class" + std::to_string(n) + "x" + std::to_string(c);
    text += "export class " + name + " {\n";
    for (int m = 0; m < 8; ++m) {
      text += "  method" + std::to_string(m) + "(value: number, label: string): string {\n";
      text += "    const doubled = value * 2 + " + std::to_string(m) + ";\n";
      text += "    return `${label}: ${doubled}`;\n  }\n";
    }
    text += "}\n";
  }
  return text;
}

class BigTree {
 public:
  // Adds files until a run without a terminal takes `at_least`: how many that
  // needs depends on the machine and the build.
  explicit BigTree(std::chrono::milliseconds at_least) {
    for (int batch = 200; files_ < 64'000; batch = files_ / 2) {
      for (int i = files_; i < files_ + batch; ++i) tree_.write("src/d" + std::to_string(i % 97) + "/f" + std::to_string(i) + ".ts", source_file(i));
      files_ += batch;
      const auto start = std::chrono::steady_clock::now();
      plain_ = run({"map", "-p", root()}, Sink::Pipe, {});
      if (std::chrono::steady_clock::now() - start >= at_least) break;
    }
  }
  std::string root() const { return tree_.path("src"); }
  int files() const { return files_; }
  // The run without a terminal, for comparison.
  const Finished& plain() const { return plain_; }

  Finished run(const std::vector<std::string>& args, Sink err, const std::vector<std::string>& env) const {
    Launch launch;
    launch.executable = BREVLO_BINARY;
    launch.argv = {"brevlo"};
    launch.argv.insert(launch.argv.end(), args.begin(), args.end());
    // The home is the mapped tree: a cache folder there would be walked.
    launch.env = {"HOME=" + tree_.path(""), "BREVLO_CACHE_DIR=off"};
    launch.env.insert(launch.env.end(), env.begin(), env.end());
    launch.out = Sink::Pipe;
    launch.err = err;
    return run_binary(launch);
  }

 private:
  TempTree tree_;
  int files_ = 0;
  Finished plain_;
};

const BigTree& big_tree() {
  static const BigTree tree(std::chrono::milliseconds(1500));
  return tree;
}

// Standard error of a run with progress: frames of "\r<line>\x1b[K", never a
// line feed, and the last frame empty, which leaves the row blank. Returns
// the lines drawn.
std::vector<std::string> drawn_lines(const std::string& err, int files) {
  std::vector<std::string> lines;
  EXPECT_EQ(err.find('\n'), std::string::npos);
  EXPECT_TRUE(err.ends_with("\r\x1b[K")) << err;
  const std::regex frame("\r(Walking the directory\\.\\.\\. \\d+\\.\\d s|Indexed (\\d+)/" + std::to_string(files) +
                         " files, \\d+\\.\\d MB, \\d+\\.\\d s|)\x1b\\[K");
  auto it = std::sregex_iterator(err.begin(), err.end(), frame);
  std::size_t covered = 0;
  for (; it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(static_cast<std::size_t>(it->position()), covered) << "unexpected bytes in " << err;
    covered = static_cast<std::size_t>(it->position() + it->length());
    lines.push_back((*it)[1]);
  }
  EXPECT_EQ(covered, err.size()) << err;
  return lines;
}

TEST(MapProgress, ShownOnATerminalAndErasedBeforeTheOutput) {
  const BigTree& tree = big_tree();
  ASSERT_EQ(tree.plain().status, 0);
  ASSERT_EQ(tree.plain().err, "");
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> env;
  } rows[] = {
      {"report", {"map", "-p", tree.root()}, {"TERM=xterm"}},
      {"--json", {"map", "-p", tree.root(), "--json"}, {"TERM=xterm"}},
      {"neither NO_COLOR nor an unset TERM turns it off", {"map", "-p", tree.root()}, {"NO_COLOR=1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Finished finished = tree.run(row.args, Sink::Terminal, row.env);
    EXPECT_EQ(finished.status, 0);
    const bool json = row.args.back() == "--json";
    const std::string& plain = tree.plain().out;
    EXPECT_EQ(finished.out, json ? plain.substr(plain.rfind('\n', plain.size() - 2) + 1) : plain);
    const std::vector<std::string> lines = drawn_lines(finished.err, tree.files());
    ASSERT_GE(lines.size(), 2u) << "no progress drawn in " << finished.err;
    EXPECT_TRUE(lines.back().empty());
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("Indexed "); }),
              lines.end());
  }
}

TEST(MapProgress, NotShownWhereNoTerminalWouldEraseIt) {
  const BigTree& tree = big_tree();
  struct Row {
    const char* name;
    Sink err;
    std::vector<std::string> env;
  } rows[] = {
      {"standard error redirected", Sink::Pipe, {"TERM=xterm"}},
      {"TERM=dumb", Sink::Terminal, {"TERM=dumb"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Finished finished = tree.run({"map", "-p", tree.root()}, row.err, row.env);
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, tree.plain().out);
    EXPECT_EQ(finished.err, "");
  }
}

TEST(MapProgress, AFailureLineFollowsNoProgress) {
  TempTree tree;
  Launch launch;
  launch.executable = BREVLO_BINARY;
  launch.argv = {"brevlo", "map", "-p", tree.path("missing")};
  launch.env = {"HOME=" + tree.root(), "TERM=xterm", "BREVLO_CACHE_DIR=off"};
  launch.err = Sink::Terminal;
  const Finished finished = run_binary(launch);
  EXPECT_EQ(finished.status, 1);
  EXPECT_EQ(finished.out, "");
  EXPECT_EQ(finished.err, "brevlo: failed to resolve root path: " + tree.path("missing") + "\n");
}

}  // namespace
}  // namespace brevlo
