#include "indexer/declaration_reach.h"

#include <algorithm>

namespace brevlo {
namespace {

std::string_view directory_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view file_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Languages whose files use each other's declarations as their own.
int family(std::optional<Language> language) {
  if (!language) return -1;
  switch (*language) {
    case Language::Tsx: return static_cast<int>(Language::TypeScript);
    case Language::C: return static_cast<int>(Language::Cpp);
    default: return static_cast<int>(*language);
  }
}

bool stands_for_directory(std::string_view stem) {
  for (std::string_view name : {"index", "__init__", "mod", "lib", "main"}) {
    if (stem == name) return true;
  }
  return false;
}

bool below(std::string_view path, std::string_view directory) {
  if (directory.empty()) return true;
  return path.size() > directory.size() && path.starts_with(directory) && path[directory.size()] == '/';
}

bool ends_quoted_path(char c) { return c == '"' || c == '\'' || c == '`' || c == '.' || c == '>' || c == '/'; }
bool starts_quoted_path(char c) { return c == '"' || c == '\'' || c == '`' || c == '<' || c == '/'; }

}  // namespace

namespace {

// The names a file's module goes by, and its directory.
std::vector<std::string> module_names(const TreeIndex& index, std::uint32_t file) {
  const std::string_view path = index.path(file);
  const std::string_view name = file_name(path);
  const std::string_view stem = name.substr(0, name.find('.'));
  const std::string_view directory = file_name(directory_of(path));
  const bool go = index.language(file) == Language::Go;
  std::vector<std::string> names;
  if (!stem.empty() && !go) names.emplace_back(stem);
  if (!directory.empty() && (go || stands_for_directory(stem))) names.emplace_back(directory);
  return names;
}

}  // namespace

DeclarationReach::DeclarationReach(const TreeIndex& index, std::uint32_t declarer, std::string_view name)
    : index_(index), declarer_(declarer), directory_(directory_of(index.path(declarer))) {
  const std::vector<std::string> modules = module_names(index, declarer);
  // A module name that another declarer of the name shares says nothing
  // alone: `'../a/widget'` and `'../b/widget'` both spell `widget`.
  std::vector<std::string> shared;
  for (std::uint32_t other : index.files_declaring(name_id(name))) {
    if (other == declarer) continue;
    for (std::string& module : module_names(index, other)) shared.push_back(std::move(module));
  }
  const std::string_view parent = file_name(directory_of(directory_));
  for (const std::string& module : modules) {
    const bool ambiguous = std::find(shared.begin(), shared.end(), module) != shared.end();
    if (!ambiguous) {
      quoted_.push_back(module);
      module_ids_.push_back(name_id(module));
    } else if (module == file_name(directory_)) {
      if (!parent.empty()) quoted_.push_back(std::string(parent) + "/" + module);
    } else if (!directory_.empty()) {
      quoted_.push_back(std::string(file_name(directory_)) + "/" + module);
    }
  }
  keep_distinct(module_ids_);

  for (const SymbolEntry& symbol : index.symbols(declarer)) {
    const NameId id = name_id(symbol.name);
    if (index.declarer_count(id) == 1) own_names_.push_back(id);
  }
  keep_distinct(own_names_);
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
  const std::vector<NameId>& used = index_.uses(user).names;
  // Both ascending: each name of the shorter list is looked for in the
  // longer, as a bundle declares thousands of names and its users use
  // thousands.
  const bool own_shorter = own_names_.size() < used.size();
  const std::vector<NameId>& shorter = own_shorter ? own_names_ : used;
  const std::vector<NameId>& longer = own_shorter ? used : own_names_;
  for (NameId name : shorter) {
    if (std::binary_search(longer.begin(), longer.end(), name)) return true;
  }
  if (family(index_.language(user)) != family(index_.language(declarer_))) return false;
  if (below_counts && below(index_.path(user), directory_)) return true;
  for (NameId module : module_ids_) {
    if (std::binary_search(used.begin(), used.end(), module)) return true;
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
