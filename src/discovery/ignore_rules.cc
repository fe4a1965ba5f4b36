/*
 * Reads the ignore files of one directory into compiled patterns and decides from a stack of such
 * rules whether a path is ignored. RuleFiles says which steering entries exist,
 * read_directory_rules() compiles them, and a walk passes the result to enter() on the way down
 * and calls leave() on the way up. is_ignored() searches that stack from the innermost directory
 * outwards. directory_rules_text() reads the same sources without compiling them, so the two must
 * change together.
 */
#include "discovery/ignore_rules.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "common/file_reading.h"

namespace brevlo {
namespace {

// A missing or unreadable file gives an empty set, which matches nothing, so callers need no error
// path.
IgnorePatterns read_patterns(int dir_fd, const std::string& path) {
  Result<std::string> text = read_regular_file(dir_fd, path.c_str());
  if (!text) return {};
  return IgnorePatterns::compile(*text);
}

std::string first_line(std::string_view text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return std::string(text);
}

// The directory that holds info/exclude for the worktree whose .git is a
// file: "gitdir: X" names the worktree's git directory (relative paths are
// relative to the worktree), and X/commondir, when present, the directory it
// shares with the main worktree. Empty when the file is not of that form.
std::string common_git_directory(int dir_fd) {
  Result<std::string> dot_git = read_regular_file(dir_fd, ".git");
  if (!dot_git) return {};
  std::string line = first_line(*dot_git);
  constexpr std::string_view kPrefix = "gitdir: ";
  if (!line.starts_with(kPrefix) || line.size() == kPrefix.size()) return {};
  std::string git_dir = line.substr(kPrefix.size());
  // With "gitdir: /r/.git/worktrees/w" and a commondir of "../..", the result is
  // "/r/.git/worktrees/w/../..", which is /r/.git; without a commondir file X itself is the
  // answer.
  Result<std::string> commondir = read_regular_file(dir_fd, (git_dir + "/commondir").c_str());
  if (!commondir) return git_dir;
  std::string common = first_line(*commondir);
  if (common.empty()) return git_dir;
  return common.front() == '/' ? common : git_dir + "/" + common;
}

bool exists_following_links(int dir_fd, const char* name, struct stat* status) {
  return ::fstatat(dir_fd, name, status, 0) == 0;
}

}  // namespace

void RuleFiles::note(int dir_fd, std::string_view name, unsigned char d_type) {
  if (name == ".ignore") {
    dot_ignore = true;
  } else if (name == ".gitignore") {
    gitignore = true;
  } else if (name == ".git") {
    struct stat status;
    if (d_type == DT_DIR) {
      git = true;
    } else if (d_type == DT_REG) {
      git = git_file = true;
    } else if (exists_following_links(dir_fd, ".git", &status)) {
      git = true;
      git_file = S_ISREG(status.st_mode);
    }
  } else if (name == ".jj") {
    struct stat status;
    jj = d_type != DT_LNK || exists_following_links(dir_fd, ".jj", &status);
  }
}

RuleFiles RuleFiles::probe(int dir_fd) {
  RuleFiles files;
  // Opening a missing ignore file costs no more than asking whether it exists.
  files.dot_ignore = files.gitignore = true;
  files.note(dir_fd, ".git", DT_UNKNOWN);
  // DT_LNK forces the stat in note(); DT_UNKNOWN would count as present for .jj without looking.
  files.note(dir_fd, ".jj", DT_LNK);
  return files;
}

DirectoryRules read_directory_rules(int dir_fd, std::string_view path, const RuleFiles& files) {
  DirectoryRules rules;
  // For "/a/b" this is 5, so "/a/b/c.txt" becomes "c.txt"; the root "/" already ends in its slash
  // and gives 1.
  rules.prefix_length = path == "/" ? 1 : path.size() + 1;
  rules.repository_top = files.git || files.jj;
  if (files.dot_ignore) rules.dot_ignore = read_patterns(dir_fd, ".ignore");
  if (files.gitignore) rules.gitignore = read_patterns(dir_fd, ".gitignore");
  if (files.git) {
    std::string common = files.git_file ? common_git_directory(dir_fd) : std::string(".git");
    if (!common.empty()) rules.exclude = read_patterns(dir_fd, common + "/info/exclude");
  }
  return rules;
}

std::string directory_rules_text(int dir_fd) {
  const RuleFiles files = RuleFiles::probe(dir_fd);
  std::string text;
  auto add = [&text](std::string_view what, const Result<std::string>& read) {
    text.append(what);
    if (read) {
      // The length keeps a file's content from passing for the next label, and an empty file
      // ("=0:") differs from an unreadable one ("-").
      text.append("=").append(std::to_string(read->size())).append(":").append(*read);
    } else {
      text.append("-");
    }
    text.push_back('\n');
  };
  text.push_back(files.git ? 'g' : '-');
  text.push_back(files.git_file ? 'f' : '-');
  text.push_back(files.jj ? 'j' : '-');
  add(".ignore", read_regular_file(dir_fd, ".ignore"));
  add(".gitignore", read_regular_file(dir_fd, ".gitignore"));
  if (files.git) {
    const std::string common = files.git_file ? common_git_directory(dir_fd) : std::string(".git");
    text.append(common);
    if (!common.empty()) add("exclude", read_regular_file(dir_fd, (common + "/info/exclude").c_str()));
  }
  return text;
}

void IgnoreRules::enter(DirectoryRules rules) {
  if (rules.repository_top) ++repository_tops_;
  directories_.push_back(std::move(rules));
}

// Needs an earlier enter() still without its leave(); the count is lowered before the pop destroys
// the flag it reads.
void IgnoreRules::leave() {
  if (directories_.back().repository_top) --repository_tops_;
  directories_.pop_back();
}

bool IgnoreRules::is_ignored(std::string_view full_path, bool is_dir) const {
  auto decided = [](IgnoreMatch match) { return match != IgnoreMatch::None; };
  // These files count outside repositories too and past a repository's top, and Keep ends the
  // search just as Ignore does.
  for (auto it = directories_.rbegin(); it != directories_.rend(); ++it) {
    if (it->dot_ignore.empty()) continue;
    IgnoreMatch match = it->dot_ignore.match(full_path.substr(it->prefix_length), is_dir);
    if (decided(match)) return match == IgnoreMatch::Ignore;
  }
  // The git sources only count inside a repository.
  if (repository_tops_ == 0) return false;
  // repository_tops_ is above zero here, so the loop below finds a top and the pointer is set when
  // it is used.
  const DirectoryRules* top = nullptr;
  for (auto it = directories_.rbegin(); it != directories_.rend(); ++it) {
    if (!it->gitignore.empty()) {
      IgnoreMatch match = it->gitignore.match(full_path.substr(it->prefix_length), is_dir);
      if (decided(match)) return match == IgnoreMatch::Ignore;
    }
    // Checked after the top's own .gitignore, which therefore still counts, while those of
    // directories above do not.
    if (it->repository_top) {
      top = &*it;
      break;
    }
  }
  std::string_view below_top = full_path.substr(top->prefix_length);
  IgnoreMatch match = top->exclude.match(below_top, is_dir);
  if (!decided(match)) match = global_excludes_.match(below_top, is_dir);
  return match == IgnoreMatch::Ignore;
}

}  // namespace brevlo
