// The context map writer on arbitrary maps: serialized_size is the length of
// the text, the pieces the fitting measures add up to it, and the text holds
// each name, path and signature so that reading it back gives the same texts.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "context_map/context_map_json.h"
#include "context_map/json_string.h"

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
  return 0;
}
