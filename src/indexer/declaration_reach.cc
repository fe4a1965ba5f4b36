#include "indexer/declaration_reach.h"

#include <algorithm>

#include "common/paths.h"
#include "languages/provided_names.h"

namespace brevlo {
namespace {

// Languages whose files use each other's declarations as their own.
int family(std::optional<Language> language) {
  if (!language) return -1;
  switch (*language) {
    case Language::Tsx: return static_cast<int>(Language::TypeScript);
    case Language::C: return static_cast<int>(Language::Cpp);
    default: return static_cast<int>(*language);
  }
}

bool below(std::string_view path, std::string_view directory) {
  if (directory.empty()) return true;
  return path.size() > directory.size() && path.starts_with(directory) && path[directory.size()] == '/';
}

bool ends_quoted_path(char c) { return c == '"' || c == '\'' || c == '`' || c == '.' || c == '>' || c == '/'; }
bool starts_quoted_path(char c) { return c == '"' || c == '\'' || c == '`' || c == '<' || c == '/'; }

}  // namespace

DeclarationReach::DeclarationReach(const TreeIndex& index, std::uint32_t declarer, std::string_view name)
    : index_(index), declarer_(declarer), directory_(directory_of(index.path(declarer))) {
  const std::optional<std::string_view> module = module_name(index.path(declarer));
  if (module) {
    // A module name that another declarer of the name shares says nothing
    // alone: `'../a/widget'` and `'../b/widget'` both spell `widget`. Files
    // of one directory going by one name are one module (a Go package, a
    // header beside its source): the name says both.
    bool shared = false;
    for (std::uint32_t other : index.files_declaring(name_id(name))) {
      shared = shared || (other != declarer && module_name(index.path(other)) == module &&
                          directory_of(index.path(other)) != directory_);
    }
    // The directory the module's name goes with in a path or an import:
    // the file's own, or its parent's for a module named by its directory.
    const std::string_view holder =
        *module == file_name(directory_) ? file_name(directory_of(directory_)) : file_name(directory_);
    if (!shared) {
      quoted_.emplace_back(*module);
    } else if (!holder.empty()) {
      quoted_.push_back(std::string(holder) + "/" + std::string(*module));
    }
    // In code, a name that modules of other directories go by as well
    // (Python's `models`, a Go package `util`) says which only with its
    // directory's: `from django.contrib.auth import models`.
    if (!shared && index.module_directories(name_id(*module)) == 1) {
      module_id_ = name_id(*module);
    } else if (!holder.empty()) {
      module_id_ = name_id(*module);
      holder_id_ = name_id(holder);
    }
  }

  // Some names only the declarer declares still tell nothing of which
  // declaration a file means: a name most of the tree's files use (Django's
  // OGRGeomType has a property `django`, the word every import of the
  // package spells), one the language provides (a method `super`), and one
  // a module goes by (a property `validators`, beside `from django.core
  // import validators`).
  const std::size_t most = index.file_count() / 2;
  const std::optional<Language> language = index.language(declarer);
  for (const SymbolEntry& symbol : index.symbols(declarer)) {
    const NameId id = name_id(symbol.name);
    if (index.declarer_count(id) != 1) continue;
    const std::span<const std::uint32_t> users = index.users_of(id);
    if (users.size() > most) continue;
    if ((language && language_provides(*language, symbol.name)) || index.module_directories(id) != 0) continue;
    own_users_.insert(own_users_.end(), users.begin(), users.end());
  }
  std::sort(own_users_.begin(), own_users_.end());
  own_users_.erase(std::unique(own_users_.begin(), own_users_.end()), own_users_.end());
}

std::optional<bool> DeclarationReach::reaches(std::uint32_t user) const { return reaches(user, true); }

std::uint32_t DeclarationReach::users_reached(std::span<const std::uint32_t> users) const {
  std::uint32_t reached = 0;
  for (std::uint32_t user : users) {
    if (user != declarer_ && reaches(user, !directory_.empty()).value_or(false)) ++reached;
  }
  return reached;
}

std::optional<bool> DeclarationReach::reaches(std::uint32_t user, bool below_counts) const {
  if (user == declarer_) return true;
  if (std::binary_search(own_users_.begin(), own_users_.end(), user)) return true;
  if (family(index_.language(user)) != family(index_.language(declarer_))) return false;
  if (below_counts && below(index_.path(user), directory_)) return true;
  const std::vector<NameId>& used = index_.uses(user).names;
  if (module_id_ && std::binary_search(used.begin(), used.end(), *module_id_) &&
      (!holder_id_ || std::binary_search(used.begin(), used.end(), *holder_id_))) {
    return true;
  }
  if (quoted_.empty()) return false;
  return std::nullopt;
}

bool DeclarationReach::mentions_module(std::string_view text) const {
  for (const std::string& module : quoted_) {
    for (std::size_t at = text.find(module); at != std::string_view::npos; at = text.find(module, at + 1)) {
      const std::size_t end = at + module.size();
      if (at > 0 && starts_quoted_path(text[at - 1]) && end < text.size() && ends_quoted_path(text[end])) return true;
    }
  }
  return false;
}

}  // namespace brevlo
