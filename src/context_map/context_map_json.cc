#include "context_map/context_map_json.h"

#include <limits>
#include <string_view>

#include "json/json_string.h"

namespace brevlo {
namespace {

using namespace std::string_view_literals;

constexpr auto kMapHead = R"({"root":)"sv;
constexpr auto kMapFiles = R"(,"files":[)"sv;
constexpr auto kMapTail = "]}"sv;
constexpr auto kFileHead = R"({"path":)"sv;
constexpr auto kFileSymbols = R"(,"symbols":[)"sv;
constexpr auto kFileTail = "]}"sv;
constexpr auto kSymbolHead = R"({"name":)"sv;
constexpr auto kSymbolKind = R"(,"kind":")"sv;
constexpr auto kSymbolLine = R"(","line":)"sv;
constexpr auto kSymbolSignature = R"(,"signature":)"sv;
constexpr auto kNull = "null"sv;
constexpr auto kSymbolTail = "}"sv;

void append_symbol(std::string& out, const SymbolEntry& symbol) {
  out.append(kSymbolHead);
  append_json_string(out, symbol.name);
  out.append(kSymbolKind);
  out.append(symbol_kind_text(symbol.kind));
  out.append(kSymbolLine);
  append_json_uint(out, symbol.line);
  out.append(kSymbolSignature);
  if (symbol.signature) {
    append_json_string(out, *symbol.signature);
  } else {
    out.append(kNull);
  }
  out.append(kSymbolTail);
}

// A symbol object whose name and signature (or null) take these bytes.
std::uint64_t symbol_object_size(const SymbolEntry& symbol, std::uint64_t name_bytes, std::uint64_t signature_bytes) {
  return kSymbolHead.size() + name_bytes + kSymbolKind.size() + symbol_kind_text(symbol.kind).size() +
         kSymbolLine.size() + decimal_digits(symbol.line) + kSymbolSignature.size() + signature_bytes +
         kSymbolTail.size();
}

// The length of the text from the sizes of its pieces. The buffer is then
// allocated once: a map of tens of megabytes grown by doubling would be
// copied on the way and held twice at its largest.
std::uint64_t planned_size(const ContextMap& map) {
  std::uint64_t size = empty_map_size(map.root) + (map.files.empty() ? 0 : map.files.size() - 1);
  for (const FileEntry& file : map.files) {
    size += empty_file_object_size(file.path) + (file.symbols.empty() ? 0 : file.symbols.size() - 1);
    for (const SymbolEntry& symbol : file.symbols) size += symbol_object_size(symbol);
  }
  return size;
}

}  // namespace

Result<std::string> serialize_context_map(const ContextMap& map) {
  std::string out;
  // One byte more, for the line feed that both commands put after the map.
  out.reserve(planned_size(map) + 1);
  out.append(kMapHead);
  append_json_string(out, map.root);
  out.append(kMapFiles);
  for (std::size_t f = 0; f < map.files.size(); ++f) {
    if (f != 0) out.push_back(',');
    const FileEntry& file = map.files[f];
    out.append(kFileHead);
    append_json_string(out, file.path);
    out.append(kFileSymbols);
    for (std::size_t s = 0; s < file.symbols.size(); ++s) {
      if (s != 0) out.push_back(',');
      append_symbol(out, file.symbols[s]);
    }
    out.append(kFileTail);
  }
  out.append(kMapTail);
  return out;
}

std::uint64_t symbol_object_size(const SymbolEntry& symbol) {
  return symbol_object_size(symbol, json_string_size(symbol.name),
                            symbol.signature ? json_string_size(*symbol.signature) : kNull.size());
}

std::uint64_t symbol_object_size_at_least(const SymbolEntry& symbol) {
  // Escapes only lengthen a text: each string at its bytes and two quotes.
  return symbol_object_size(symbol, symbol.name.size() + 2,
                            symbol.signature ? symbol.signature->size() + 2 : kNull.size());
}

std::uint64_t empty_file_object_size(const std::string& path) {
  return kFileHead.size() + json_string_size(path) + kFileSymbols.size() + kFileTail.size();
}

std::uint64_t empty_map_size(const std::string& root) {
  return kMapHead.size() + json_string_size(root) + kMapFiles.size() + kMapTail.size();
}

std::uint64_t serialized_size(const ContextMap& map) {
  // Measured from the written text itself, so the size can never drift from
  // the bytes; the fitting uses the piecewise sizes above instead.
  Result<std::string> text = serialize_context_map(map);
  if (!text) return std::numeric_limits<std::uint64_t>::max();
  return text->size();
}

}  // namespace brevlo
