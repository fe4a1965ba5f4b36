/*
 * Gives each symbol kind the one lowercase word that the JSON text, the outline and the schema's
 * list of kinds all use for it.
 */
#include "context_map/context_map.h"

namespace brevlo {

std::string_view symbol_kind_text(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::Class: return "class";
    case SymbolKind::Function: return "function";
    case SymbolKind::Method: return "method";
    case SymbolKind::Interface: return "interface";
    case SymbolKind::Type: return "type";
    case SymbolKind::Variable: return "variable";
    case SymbolKind::Other: break;
  }
  return "other";
}

}  // namespace brevlo
