#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevlo {

// What a declaration is. One byte; the order is part of the format.
enum class SymbolKind : std::uint8_t { Class, Function, Method, Interface, Type, Variable, Other };

// The text a kind is written as in the map.
std::string_view symbol_kind_text(SymbolKind kind);

struct SymbolEntry {
  std::string name;
  SymbolKind kind = SymbolKind::Other;
  std::uint64_t line = 0;  // 1-based
  std::optional<std::string> signature;

  bool operator==(const SymbolEntry&) const = default;
};

struct FileEntry {
  std::string path;  // relative to the root, "/"-separated
  std::vector<SymbolEntry> symbols;

  bool operator==(const FileEntry&) const = default;
};

struct ContextMap {
  std::string root;
  std::vector<FileEntry> files;

  bool operator==(const ContextMap&) const = default;
};

}  // namespace brevlo
