#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace brevlo {

// The environment that says where git keeps its per-user configuration, read
// once at the entry. Taken as a value so that a walk never reads the
// environment behind its caller's back (and tests can point it at their own
// directories).
struct GitUserEnvironment {
  std::optional<std::string> home;             // HOME
  std::optional<std::string> xdg_config_home;  // XDG_CONFIG_HOME

  // From the process environment; for a program's entry, which reads it once.
  static GitUserEnvironment from_process();

  bool operator==(const GitUserEnvironment&) const = default;
};

// The value of core.excludesFile in a git configuration text (section names
// and keys case-insensitive, the last assignment winning), or none.
std::optional<std::string> excludes_file_setting(std::string_view config);

// The user's global excludes file: core.excludesFile from ~/.gitconfig, else
// from the XDG git/config, a leading "~" standing for the home directory;
// else git/ignore under XDG_CONFIG_HOME (or ~/.config when that is unset or
// empty). None when no home is known either.
std::optional<std::string> global_excludes_path(const GitUserEnvironment& user);

// The global excludes file's path and text as one text (empty without a
// path): equal texts give equal global rules.
std::string global_excludes_text(const GitUserEnvironment& user);

}  // namespace brevlo
