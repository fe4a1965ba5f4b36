// Maps the example project the way the README shows it and holds the README's
// shown output (the report, and the start of the laid-out map) to what the
// built program prints, so the two cannot drift apart.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/run_binary.h"
#include "common/utf8.h"
#include "json/json_string.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

using namespace brevlo::testing;

// Where the README pretends the repository is checked out.
const std::string kShownRoot = "/home/you/brevlo/examples";
const std::string kEllipsis = "\xE2\x80\xA6";  // U+2026

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
}

// A shell session shown in the README: the command after "$ " and the lines it prints.
struct ShownRun {
  std::vector<std::string> args;  // after the program's name
  std::vector<std::string> output;
};

// The fenced block that follows `marker` in the README.
ShownRun shown_run(const std::string& readme, const std::string& marker) {
  ShownRun run;
  const std::size_t at = readme.find(marker);
  if (at == std::string::npos) {
    ADD_FAILURE() << "README lacks " << marker;
    return run;
  }
  std::vector<std::string> lines = split_lines(readme.substr(at));
  std::size_t i = 1;
  EXPECT_EQ(lines.at(i++), "```console");
  const std::string prompt = "$ build/release/brevlo ";
  const std::string& command = lines.at(i++);
  EXPECT_TRUE(command.starts_with(prompt)) << command;
  std::istringstream words(command.substr(prompt.size()));
  for (std::string word; words >> word;) run.args.push_back(word);
  for (; i < lines.size() && lines[i] != "```"; ++i) run.output.push_back(lines[i]);
  return run;
}

// `text` without the blanks, tabs and line feeds that stand between JSON
// tokens: the laid-out map of the README read back as one compact line.
std::string compact_json(const std::string& text) {
  std::string out;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      out.push_back(c);
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[++i]);
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
      out.push_back(c);
    } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      out.push_back(c);
    }
  }
  return out;
}

// Runs the program from the repository's top folder as the README does, then
// puts the README's root in place of the real one (and the byte count that
// goes with it), so the output reads as if run where the README says.
std::vector<std::string> real_output(const std::vector<std::string>& args) {
  TempTree home;
  Launch launch;
  launch.executable = BREVLO_BINARY;
  launch.argv = {"brevlo"};
  launch.argv.insert(launch.argv.end(), args.begin(), args.end());
  launch.env = {"HOME=" + home.root(), "BREVLO_CACHE_DIR=off"};
  launch.cwd = BREVLO_SOURCE_DIR;
  const Finished finished = run_binary(launch);
  EXPECT_EQ(finished.status, 0);
  EXPECT_EQ(finished.err, "");

  const std::string root = lossy_utf8(std::filesystem::canonical(std::string(BREVLO_SOURCE_DIR) + "/examples").string());
  std::string quoted_root;
  append_json_string(quoted_root, root);
  std::string shown_quoted_root;
  append_json_string(shown_quoted_root, kShownRoot);

  std::vector<std::string> lines = split_lines(finished.out);
  if (lines.empty()) return lines;
  std::string& map = lines.back();
  replace_all(map, "\"root\":" + quoted_root, "\"root\":" + shown_quoted_root);
  if (lines.size() == 4) {
    replace_all(lines[0], "Mapping directory: " + root, "Mapping directory: " + kShownRoot);
    const std::size_t open = lines[2].rfind(" (");
    if (open != std::string::npos) lines[2] = lines[2].substr(0, open) + " (" + std::to_string(map.size()) + " bytes).";
  }
  return lines;
}

TEST(ReadmeExamples, ReportIsWhatMapPrints) {
  const std::string readme = read_file(std::string(BREVLO_SOURCE_DIR) + "/README.md");
  const ShownRun shown = shown_run(readme, "<!-- example output: report -->");
  EXPECT_EQ(shown.args, (std::vector<std::string>{"map", "-p", "examples"}));
  const std::vector<std::string> real = real_output(shown.args);
  ASSERT_EQ(real.size(), 4u);
  ASSERT_EQ(shown.output.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(shown.output[i], real[i]) << "report line " << i + 1;
  // The map line is shown cut short, ending in an ellipsis.
  const std::string& cut = shown.output[3];
  ASSERT_TRUE(cut.ends_with(kEllipsis)) << cut;
  EXPECT_TRUE(real[3].starts_with(cut.substr(0, cut.size() - kEllipsis.size()))) << cut << "\nis no prefix of\n" << real[3];
}

TEST(ReadmeExamples, JsonMapIsWhatMapPrints) {
  const std::string readme = read_file(std::string(BREVLO_SOURCE_DIR) + "/README.md");
  const ShownRun shown = shown_run(readme, "<!-- example output: json -->");
  EXPECT_EQ(shown.args, (std::vector<std::string>{"map", "-p", "examples", "--json"}));
  const std::vector<std::string> real = real_output(shown.args);
  ASSERT_EQ(real.size(), 1u);
  // The laid-out map is shown up to a line holding only an ellipsis.
  ASSERT_FALSE(shown.output.empty());
  ASSERT_EQ(shown.output.back(), kEllipsis);
  std::string laid_out;
  for (std::size_t i = 0; i + 1 < shown.output.size(); ++i) laid_out += shown.output[i] + "\n";
  const std::string excerpt = compact_json(laid_out);
  EXPECT_TRUE(real[0].starts_with(excerpt)) << excerpt << "\nis no prefix of\n" << real[0];
  // Every language the example project stands for gives a file with symbols.
  for (const char* path : {"web/src/api.ts", "web/src/BookList.tsx", "web/src/format.js", "web/src/SearchBox.jsx",
                           "service/catalog.py", "indexer/src/lib.rs"}) {
    EXPECT_NE(real[0].find("{\"path\":\"" + std::string(path) + "\",\"symbols\":[{"), std::string::npos) << path;
  }
}

}  // namespace
}  // namespace brevlo
