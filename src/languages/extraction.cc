/*
 * Computes one 64-bit number that stands for everything extraction depends on.
 * producer_description writes the version, the revision and each language's row and grammar into
 * one long string, and extractor_identity hashes that string with name_id. The order of rows and
 * of the entries within them is part of the text, so reordering them changes the description too.
 */
#include "languages/extraction.h"

#include <tree_sitter/api.h>

#include <string>

#include "languages/language.h"
#include "languages/name_uses.h"

#ifndef BREVLO_VERSION
#error "BREVLO_VERSION must name the program's version"
#endif

namespace brevlo {
namespace {

// Raised whenever extraction or the gathering of uses changes what it gives
// for a text while the version stays the same.
constexpr std::uint32_t kExtractionRevision = 3;

// The length prefix keeps neighbouring fields apart: "ab", "c" gives 2:ab1:c, while "a", "bc"
// gives 1:a2:bc.
void append_field(std::string& description, std::string_view field) {
  description += std::to_string(field.size());
  description += ':';
  description += field;
}

std::string producer_description() {
  std::string description;
  append_field(description, BREVLO_VERSION);
  append_field(description, std::to_string(kExtractionRevision));
  for (const LanguageRow& row : language_rows()) {
    append_field(description, row.name);
    for (std::string_view extension : row.extensions) append_field(description, extension);
    append_field(description, row.query);
    for (const NodeKind& kind : row.kinds) {
      append_field(description, kind.node_type);
      // The enumerator's number goes in, so renumbering SymbolKind changes the description as
      // well.
      append_field(description, std::to_string(static_cast<int>(kind.kind)));
    }
    for (std::string_view type : row.name_node_types) append_field(description, type);
    append_field(description, row.not_uses_query);
    const TSLanguage* grammar = row.grammar();
    append_field(description, std::to_string(ts_language_version(grammar)));
    const std::uint32_t symbols = ts_language_symbol_count(grammar);
    for (std::uint32_t symbol = 0; symbol < symbols; ++symbol) {
      append_field(description, ts_language_symbol_name(grammar, static_cast<TSSymbol>(symbol)));
    }
    const std::uint32_t fields = ts_language_field_count(grammar);
    // Tree-sitter's field ids start at 1, as 0 means no field; hence the inclusive bound.
    for (std::uint32_t field = 1; field <= fields; ++field) {
      const char* name = ts_language_field_name_for_id(grammar, static_cast<TSFieldId>(field));
      append_field(description, name != nullptr ? name : "");
    }
  }
  return description;
}

}  // namespace

std::uint64_t extractor_identity() {
  // Built on the first call only; later calls return the stored number without walking the
  // grammars again.
  static const std::uint64_t identity = name_id(producer_description());
  return identity;
}

}  // namespace brevlo
