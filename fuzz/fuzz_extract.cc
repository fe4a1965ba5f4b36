// extract_symbols on arbitrary text in every language: never crashes, and every
// entry is well formed (UTF-8 texts, a line within the text, sorted order).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/utf8.h"
#include "languages/symbol_extractor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the language; the rest is the source text.
  auto language = static_cast<brevlo::Language>(data[0] % brevlo::kLanguageCount);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  if (!brevlo::is_valid_utf8(text)) return 0;
  static brevlo::SymbolExtractor reused;
  auto symbols = reused.extract(text, language);
  std::uint64_t lines = 1;
  for (char c : text) lines += c == '\n';
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    const auto& s = symbols[i];
    if (!brevlo::is_valid_utf8(s.name) || s.line < 1 || s.line > lines) std::abort();
    if (s.signature && (!brevlo::is_valid_utf8(*s.signature) ||
                        s.signature->find('\n') != std::string::npos))
      std::abort();
    if (i > 0) {
      const auto& p = symbols[i - 1];
      if (p.line > s.line || (p.line == s.line && p.name > s.name)) std::abort();
    }
  }
  // A reused extractor must agree with a fresh one.
  if (symbols != brevlo::extract_symbols(text, language)) std::abort();
  return 0;
}
