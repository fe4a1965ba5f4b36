#pragma once

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "support/temp_tree.h"

namespace brevlo::testing {

// A git repository made by a test with the `git` program in a TempTree's
// folder (or a folder below it), its commits a second apart so that their
// order by time is the order they were made in.
class GitRepository {
 public:
  static bool git_installed() { return std::system("git --version > /dev/null 2>&1") == 0; }

  GitRepository(const TempTree& tree, std::string folder = "") : tree_(tree), folder_(std::move(folder)) {
    tree_.make_directory(folder_);
    run("init -q -b main");
  }

  // Runs git in the repository; whether it succeeded.
  bool run(const std::string& arguments) const {
    const std::string date = std::to_string(1700000000 + ++clock_) + " +0000";
    const std::string command = "cd '" + tree_.path(folder_) + "' && export GIT_AUTHOR_DATE='" + date +
                                "' GIT_COMMITTER_DATE='" + date +
                                "' GIT_CONFIG_NOSYSTEM=1 HOME=/nonexistent GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@t GIT_COMMITTER_NAME=t " +
                                "GIT_COMMITTER_EMAIL=t@t && git " + arguments + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
  }

  // The first line git writes, as for `rev-parse HEAD`.
  std::string first_line(const std::string& arguments) const {
    const std::string command = "cd '" + tree_.path(folder_) + "' && git " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return {};
    char line[256] = {};
    std::string text = std::fgets(line, sizeof line, pipe) != nullptr ? line : "";
    ::pclose(pipe);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }

  // Writes each file (relative to the repository) with `content` and commits them all.
  bool commit(std::initializer_list<std::string> files, const std::string& content) {
    for (const std::string& file : files) tree_.write(relative(file), content + " " + file + "\n");
    return run("add -A && git commit -q -m change");
  }

  std::string relative(const std::string& file) const { return folder_.empty() ? file : folder_ + "/" + file; }
  std::string path() const { return tree_.path(folder_); }

 private:
  const TempTree& tree_;
  std::string folder_;
  mutable int clock_ = 0;
};

// In the repository's folder r: a focus file src/focus.py whose names six
// other files use, and src/partner.py, which shares no name with it but
// changed with it twice.
inline void make_partner_project(const TempTree& tree, const GitRepository& repository) {
  tree.write("r/src/focus.py", "def focus_function():\n    pass\n\n\nclass FocusThing:\n    pass\n");
  tree.write("r/src/partner.py", "def partner_only():\n    pass\n");
  for (int i = 1; i <= 6; ++i) {
    const std::string n = std::to_string(i);
    tree.write("r/src/user" + n + ".py",
               "from focus import focus_function, FocusThing\n\n\ndef user_" + n + "_calls():\n    focus_function()\n");
  }
  repository.run("add -A && git commit -q -m start");
  for (int round = 1; round <= 2; ++round) {
    const std::string mark = "\n# change " + std::to_string(round) + "\n";
    tree.write("r/src/focus.py", "def focus_function():\n    pass\n\n\nclass FocusThing:\n    pass\n" + mark);
    tree.write("r/src/partner.py", "def partner_only():\n    pass\n" + mark);
    repository.run("add -A && git commit -q -m change");
  }
}

}  // namespace brevlo::testing
