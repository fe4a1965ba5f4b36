/*
 * Turns a root path into a list of source files with their symbols. The root is made canonical
 * first, because the later steps strip it from absolute paths as a plain prefix. The walk's paths
 * are then sorted, and indexing keeps that order, so the result does not depend on the order in
 * which directories were read. One extractor serves the whole run, file after file.
 */
#include "indexer/discovery.h"

#include <fcntl.h>
#include <stdlib.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "common/file_reading.h"
#include "common/utf8.h"
#include "indexer/language.h"
#include "indexer/symbol_extractor.h"
#include "indexer/walker.h"

namespace brevlo {
namespace {

// Byte order with '/' below every other byte: paths then compare component
// by component, a component that is a prefix of another coming first.
bool component_order(const std::string& a, const std::string& b) {
  auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  // Equal paths end here too and give false, as std::sort requires of a strict ordering.
  if (ib == b.end()) return false;
  if (ia == a.end()) return true;
  // '/' gets 0 and other bytes their value plus one, so "a/b" sorts before "a.b" (0 against 47)
  // although '.' is the smaller byte. The cast keeps bytes above 127 from ranking as negative.
  auto rank = [](char c) { return c == '/' ? 0 : static_cast<unsigned char>(c) + 1; };
  return rank(*ia) < rank(*ib);
}

}  // namespace

Result<std::string> resolve_root(std::string_view root) {
  std::string given(root);
  // The system takes the path as a C string, which would end it at a NUL and
  // resolve some other directory; no real path holds one.
  if (given.find('\0') != std::string::npos) return Error("failed to resolve root path: " + given, os_error(EINVAL));
  std::unique_ptr<char, decltype(&::free)> resolved(::realpath(given.c_str(), nullptr), &::free);
  if (!resolved) {
    // Saved first, since building the message may allocate and change errno.
    int error = errno;
    return Error("failed to resolve root path: " + given, os_error(error));
  }
  return std::string(resolved.get());
}

std::vector<std::string> collect_files(const std::string& resolved_root, const GitUserEnvironment& user) {
  std::vector<std::string> paths = walk_regular_files(resolved_root, user);
  std::sort(paths.begin(), paths.end(), component_order);
  return paths;
}

std::vector<std::string> collect_files(const std::string& resolved_root) {
  return collect_files(resolved_root, GitUserEnvironment::from_process());
}

std::string relative_entry_path(const std::string& resolved_root, const std::string& path) {
  std::string_view rest = path;
  // A matching prefix may still end inside a component: with root "/a/b", "/a/bc" leaves "c",
  // meets none of the cases below and stays whole.
  if (rest.starts_with(resolved_root)) {
    std::string_view after = rest.substr(resolved_root.size());
    if (after.empty()) {
      rest = after;
    } else if (after.front() == '/') {
      rest = after.substr(1);
    } else if (resolved_root.ends_with('/')) {
      rest = after;  // the root is "/"
    }
  }
  std::string text = lossy_utf8(rest);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::vector<FileEntry> index_files(const std::string& resolved_root, const std::vector<std::string>& paths) {
  std::vector<FileEntry> entries;
  SymbolExtractor extractor;
  for (const std::string& path : paths) {
    std::optional<Language> language = language_for_path(path);
    if (!language) continue;
    Result<std::string> text = read_regular_file(AT_FDCWD, path.c_str());
    std::string_view source;
    // A file that is unreadable or not UTF-8 is extracted as empty text. `source` points into
    // `text`, so it is valid only within this iteration.
    if (text && is_valid_utf8(*text)) source = *text;
    std::vector<SymbolEntry> symbols = extractor.extract(source, *language);
    if (symbols.empty()) continue;
    entries.push_back(FileEntry{relative_entry_path(resolved_root, path), std::move(symbols)});
  }
  return entries;
}

Result<Discovery> discover(std::string_view root) {
  Result<std::string> resolved = resolve_root(root);
  if (!resolved) return resolved.error();
  Discovery discovery;
  discovery.resolved_root = std::move(*resolved);
  std::vector<std::string> paths = collect_files(discovery.resolved_root);
  // Counted before languages are looked at, so it can exceed the number of entries in `files`.
  discovery.scanned_files = paths.size();
  discovery.files = index_files(discovery.resolved_root, paths);
  return discovery;
}

}  // namespace brevlo
