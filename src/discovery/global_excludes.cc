/*
 * Finds the user's global excludes file and packs its path and content into one text. The
 * environment comes in as a value; from it the home and XDG config paths are built, each config
 * file is read and scanned for the setting, and the first usable value wins over the default
 * ignore path. The scanner walks the text with one index that the value reader moves on, so both
 * must agree on where a value ends.
 */
#include "discovery/global_excludes.h"

#include <fcntl.h>

#include <cstdlib>

#include "common/file_reading.h"

namespace brevlo {
namespace {

// Newline is left out on purpose: skipping blanks after '=' must not run into the next line, so
// "excludesfile =" at a line's end gives an empty value.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_key_char(char c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '-'; }
char to_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (to_lower(a[i]) != to_lower(b[i])) return false;
  }
  return true;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
  return s;
}

// Reads one git config value starting at text[i]: double quotes group,
// backslash escapes and continues lines, '#' or ';' outside quotes starts a
// comment, unquoted whitespace at the ends is dropped.
std::string read_value(std::string_view text, std::size_t& i) {
  std::string value;
  // For `a b  # c` the value grows to "a b  " while this stays at 3, so the final resize leaves "a
  // b".
  std::size_t kept = 0;  // length of the value up to its last quoted or non-space byte
  bool quoted = false;
  while (i < text.size() && is_space(text[i])) ++i;
  while (i < text.size()) {
    char c = text[i++];
    if (c == '\n') break;  // an unterminated quote ends with its line too
    if (!quoted && (c == '#' || c == ';')) {
      while (i < text.size() && text[i] != '\n') ++i;
      break;
    }
    if (c == '"') {
      quoted = !quoted;
      // Blanks before or inside quotes count as part of the value, even at its end.
      kept = value.size();
      continue;
    }
    if (c == '\\' && i < text.size()) {
      char e = text[i++];
      // An escaped newline adds nothing, and the value goes on with the next line.
      if (e == '\n') continue;
      value.push_back(e == 'n' ? '\n' : e == 't' ? '\t' : e == 'b' ? '\b' : e);
      kept = value.size();
      continue;
    }
    value.push_back(c);
    if (quoted || !is_space(c)) kept = value.size();
  }
  value.resize(kept);
  return value;
}

std::optional<std::string> non_empty(const std::optional<std::string>& value) {
  if (value && !value->empty()) return value;
  return std::nullopt;
}

std::optional<std::string> xdg_directory(const GitUserEnvironment& user) {
  // An empty XDG_CONFIG_HOME counts as unset and falls back to the home directory.
  if (auto xdg = non_empty(user.xdg_config_home)) return *xdg + "/git";
  if (user.home) return *user.home + "/.config/git";
  return std::nullopt;
}

std::optional<std::string> setting_in(const std::optional<std::string>& config_path, const GitUserEnvironment& user) {
  if (!config_path) return std::nullopt;
  auto config = read_text_file(*config_path);
  if (!config) return std::nullopt;
  auto value = excludes_file_setting(*config);
  if (!value || value->empty()) return std::nullopt;
  // Only "~" alone or "~/..." is expanded: with home "/h", "~/x" becomes "/h/x", while "~bob/x" is
  // returned as written.
  if ((*value)[0] == '~' && (value->size() == 1 || (*value)[1] == '/')) {
    if (!user.home) return std::nullopt;
    return *user.home + value->substr(1);
  }
  return value;
}

}  // namespace

GitUserEnvironment GitUserEnvironment::from_process() {
  GitUserEnvironment user;
  if (const char* home = std::getenv("HOME")) user.home = home;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME")) user.xdg_config_home = xdg;
  return user;
}

std::optional<std::string> excludes_file_setting(std::string_view config) {
  std::optional<std::string> result;
  bool in_core = false;
  std::size_t i = 0;
  while (i < config.size()) {
    char c = config[i];
    if (is_space(c) || c == '\n') {
      ++i;
    } else if (c == '#' || c == ';') {
      while (i < config.size() && config[i] != '\n') ++i;
    } else if (c == '[') {
      std::size_t close = config.find(']', i);
      std::size_t line_end = config.find('\n', i);
      if (close == std::string_view::npos || close > line_end) {
        // A broken header: nothing until the next good one belongs to core.
        in_core = false;
        // Without a further newline this is npos, which ends the loop.
        i = line_end;
        continue;
      }
      // The whole header is compared, so a subsection such as [core "x"] is not core.
      in_core = equals_ignoring_case(trim(config.substr(i + 1, close - i - 1)), "core");
      i = close + 1;
    } else if (is_alpha(c)) {
      std::size_t start = i;
      while (i < config.size() && is_key_char(config[i])) ++i;
      std::string_view key = config.substr(start, i - start);
      while (i < config.size() && is_space(config[i])) ++i;
      if (i < config.size() && config[i] == '=') {
        ++i;
        // Read in other sections too, so that quoted or continued text is never taken for a header
        // or a key.
        std::string value = read_value(config, i);
        if (in_core && equals_ignoring_case(key, "excludesfile")) result = std::move(value);
      }
    } else {
      // Not part of git's syntax: skip the line.
      while (i < config.size() && config[i] != '\n') ++i;
    }
  }
  return result;
}

std::optional<std::string> global_excludes_path(const GitUserEnvironment& user) {
  std::optional<std::string> home_config;
  if (user.home) home_config = *user.home + "/.gitconfig";
  // A missing file, an absent setting or an empty value all fall through to the XDG config.
  if (auto path = setting_in(home_config, user)) return path;
  std::optional<std::string> xdg = xdg_directory(user);
  if (auto path = setting_in(xdg ? std::optional<std::string>(*xdg + "/config") : std::nullopt, user)) return path;
  if (xdg) return *xdg + "/ignore";
  return std::nullopt;
}

std::string global_excludes_text(const GitUserEnvironment& user) {
  std::optional<std::string> path = global_excludes_path(user);
  if (!path) return {};
  std::string text = *path;
  std::optional<std::string> content = read_text_file(*path);
  // The mark tells an empty file from an unreadable one: "/h/x=" against "/h/x-".
  text.append(content ? "=" + *content : "-");
  return text;
}

}  // namespace brevlo
