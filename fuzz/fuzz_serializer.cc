// The context map writer on arbitrary maps: serialized_size is the length of
// the text, the pieces the fitting measures add up to it, and the text holds
// each name, path and signature so that reading it back gives the same texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "context_map/context_map_json.h"
#include "json/json_string.h"
#include "common/utf8.h"
#include "json/json_reader.h"

namespace {

// Takes texts and numbers off the front of the fuzzer's input.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : rest_(reinterpret_cast<const char*>(data), size) {}
  bool empty() const { return rest_.empty(); }
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    const auto b = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return b;
  }
  // A text up to the next 0xff byte (the writer takes any bytes: texts are
  // UTF-8 by the time they reach it, but its escaping must not depend on it).
  std::string text() {
    const std::size_t end = rest_.find('\xff');
    std::string t(rest_.substr(0, end));
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    return t;
  }

 private:
  std::string_view rest_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  brevlo::ContextMap map;
  map.root = in.text();
  std::uint64_t pieces = brevlo::empty_map_size(map.root);
  while (!in.empty()) {
    brevlo::FileEntry& file = map.files.emplace_back();
    file.path = in.text();
    pieces += brevlo::empty_file_object_size(file.path) + (map.files.size() > 1 ? 1 : 0);
    const int symbols = in.byte() % 5;
    for (int i = 0; i < symbols; ++i) {
      brevlo::SymbolEntry& symbol = file.symbols.emplace_back();
      symbol.name = in.text();
      symbol.kind = static_cast<brevlo::SymbolKind>(in.byte() % 7);
      symbol.line = std::uint64_t{in.byte()} << (in.byte() % 64);
      if (in.byte() % 2) symbol.signature = in.text();
      pieces += brevlo::symbol_object_size(symbol) + (i > 0 ? 1 : 0);
    }
  }
  const brevlo::Result<std::string> text = brevlo::serialize_context_map(map);
  if (!text.ok()) std::abort();
  if (brevlo::serialized_size(map) != text->size() || pieces != text->size()) std::abort();

  // Every text appears in the output exactly as the string writer escapes it,
  // and in order: a writer that dropped or reordered a text fails here.
  std::size_t at = 0;
  auto expect = [&](std::string_view raw) {
    std::string quoted;
    brevlo::append_json_string(quoted, raw);
    at = text->find(quoted, at);
    if (at == std::string::npos) std::abort();
    at += quoted.size();
  };
  expect(map.root);
  for (const brevlo::FileEntry& file : map.files) {
    expect(file.path);
    for (const brevlo::SymbolEntry& symbol : file.symbols) {
      expect(symbol.name);
      expect(brevlo::symbol_kind_text(symbol.kind));
      if (symbol.signature) expect(*symbol.signature);
    }
  }

  // Read back with the project's own strict reader, the texts come out as
  // they went in. Texts reach the writer as UTF-8, and the reader wants it.
  if (!brevlo::is_valid_utf8(*text)) return 0;
  const brevlo::Result<brevlo::JsonValue> read = brevlo::parse_json_value(*text);
  if (!read.ok()) std::abort();
  const brevlo::JsonObject& object = read->as_object();
  if (object.find("root")->as_string() != map.root) std::abort();
  const brevlo::JsonArray& files = object.find("files")->as_array();
  if (files.size() != map.files.size()) std::abort();
  for (std::size_t f = 0; f < files.size(); ++f) {
    const brevlo::JsonObject& file = files[f].as_object();
    if (file.find("path")->as_string() != map.files[f].path) std::abort();
    const brevlo::JsonArray& symbols = file.find("symbols")->as_array();
    if (symbols.size() != map.files[f].symbols.size()) std::abort();
    for (std::size_t i = 0; i < symbols.size(); ++i) {
      const brevlo::SymbolEntry& want = map.files[f].symbols[i];
      const brevlo::JsonObject& got = symbols[i].as_object();
      if (got.find("name")->as_string() != want.name || got.find("line")->as_unsigned() != want.line) std::abort();
      const brevlo::JsonValue* signature = got.find("signature");
      if (want.signature ? signature->as_string() != *want.signature : !signature->is_null()) std::abort();
    }
  }
  return 0;
}
