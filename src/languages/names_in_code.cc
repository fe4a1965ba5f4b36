#include "languages/names_in_code.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "languages/language.h"

namespace brevlo {
namespace {

// The C++ grammar's ids for the node types and fields a name is found by,
// looked up once as the query compiler looks them up.
struct CppSymbols {
  TSSymbol function_definition;
  TSSymbol type_definition;
  TSSymbol class_specifier;
  TSSymbol struct_specifier;
  TSSymbol function_declarator;
  TSSymbol pointer_declarator;
  TSSymbol reference_declarator;
  TSSymbol parenthesized_declarator;
  TSSymbol array_declarator;
  TSSymbol identifier;
  TSSymbol operator_name;
  TSSymbol field_identifier;
  TSSymbol destructor_name;
  TSSymbol template_function;
  TSSymbol qualified_identifier;
  TSSymbol type_identifier;
  TSSymbol primitive_type;
  TSFieldId declarator;
  TSFieldId name;
};

// A grammar without one of these is a build defect, as a query that does not
// compile is.
[[noreturn]] void missing_from_grammar(const char* what) {
  std::fprintf(stderr, "the C++ grammar has no %s\n", what);
  std::abort();
}

TSSymbol named_symbol(const TSLanguage* grammar, const char* type) {
  TSSymbol symbol = ts_language_symbol_for_name(grammar, type, static_cast<std::uint32_t>(std::strlen(type)), true);
  if (symbol == 0) missing_from_grammar(type);
  return symbol;
}

TSFieldId field(const TSLanguage* grammar, const char* name) {
  TSFieldId id = ts_language_field_id_for_name(grammar, name, static_cast<std::uint32_t>(std::strlen(name)));
  if (id == 0) missing_from_grammar(name);
  return id;
}

const CppSymbols& cpp_symbols() {
  static const CppSymbols symbols = [] {
    const TSLanguage* grammar = grammar_for_language(Language::Cpp);
    return CppSymbols{
        .function_definition = named_symbol(grammar, "function_definition"),
        .type_definition = named_symbol(grammar, "type_definition"),
        .class_specifier = named_symbol(grammar, "class_specifier"),
        .struct_specifier = named_symbol(grammar, "struct_specifier"),
        .function_declarator = named_symbol(grammar, "function_declarator"),
        .pointer_declarator = named_symbol(grammar, "pointer_declarator"),
        .reference_declarator = named_symbol(grammar, "reference_declarator"),
        .parenthesized_declarator = named_symbol(grammar, "parenthesized_declarator"),
        .array_declarator = named_symbol(grammar, "array_declarator"),
        .identifier = named_symbol(grammar, "identifier"),
        .operator_name = named_symbol(grammar, "operator_name"),
        .field_identifier = named_symbol(grammar, "field_identifier"),
        .destructor_name = named_symbol(grammar, "destructor_name"),
        .template_function = named_symbol(grammar, "template_function"),
        .qualified_identifier = named_symbol(grammar, "qualified_identifier"),
        .type_identifier = named_symbol(grammar, "type_identifier"),
        .primitive_type = named_symbol(grammar, "primitive_type"),
        .declarator = field(grammar, "declarator"),
        .name = field(grammar, "name"),
    };
  }();
  return symbols;
}

// Which names a function declarator may give: all the shapes, or, under two
// pointers or a parenthesised pointer, a plain identifier only.
enum class NameShapes { All, IdentifierOnly };

class NameSearch {
 public:
  NameSearch(TSTreeCursor* cursor, std::vector<NameInCode>& names)
      : cursor_(cursor), names_(names), symbols_(cpp_symbols()) {}

  // At the captured child of `item`.
  void captured(TSNode item, TSNode child) {
    const TSSymbol type = ts_node_symbol(item);
    if (type == symbols_.function_definition) {
      definition_declarator(child);
    } else if (type == symbols_.type_definition) {
      type_declarator(child);
    } else if (type == symbols_.class_specifier || type == symbols_.struct_specifier) {
      type_name(child);
    }
  }

 private:
  // At a function definition's declarator.
  void definition_declarator(TSNode declarator) {
    const TSSymbol type = ts_node_symbol(declarator);
    if (type == symbols_.function_declarator) {
      function_declarator(NameShapes::All);
      // (*f(...))(...)
      each_child([&](TSNode inner, TSFieldId field) {
        if (field != symbols_.declarator || ts_node_symbol(inner) != symbols_.parenthesized_declarator) return;
        each_child([&](TSNode pointer, TSFieldId) {
          if (ts_node_symbol(pointer) == symbols_.pointer_declarator) pointed_function(NameShapes::IdentifierOnly);
        });
      });
    } else if (type == symbols_.pointer_declarator) {
      // *f(...), and **f(...)
      each_child([&](TSNode inner, TSFieldId field) {
        if (field != symbols_.declarator) return;
        const TSSymbol inner_type = ts_node_symbol(inner);
        if (inner_type == symbols_.function_declarator) {
          function_declarator(NameShapes::All);
        } else if (inner_type == symbols_.pointer_declarator) {
          pointed_function(NameShapes::IdentifierOnly);
        }
      });
    } else if (type == symbols_.reference_declarator) {
      // &f(...): the function declarator is the reference's child, in no field.
      each_child([&](TSNode inner, TSFieldId) {
        if (ts_node_symbol(inner) == symbols_.function_declarator) function_declarator(NameShapes::All);
      });
    }
  }

  // At a type definition's declarator: `T`, `*T`, `T[4]`, `T(int)`,
  // `(*T)(int)`; a builtin type's name counts too (`typedef int bool;`).
  void type_declarator(TSNode declarator) {
    const TSSymbol type = ts_node_symbol(declarator);
    if (type == symbols_.type_identifier || type == symbols_.primitive_type) {
      add(declarator);
    } else if (type == symbols_.pointer_declarator || type == symbols_.array_declarator) {
      declared_type();
    } else if (type == symbols_.function_declarator) {
      each_child([&](TSNode inner, TSFieldId field) {
        if (field != symbols_.declarator) return;
        if (ts_node_symbol(inner) == symbols_.type_identifier) {
          add(inner);
        } else if (ts_node_symbol(inner) == symbols_.parenthesized_declarator) {
          each_child([&](TSNode pointer, TSFieldId) {
            if (ts_node_symbol(pointer) == symbols_.pointer_declarator) declared_type();
          });
        }
      });
    }
  }

  // At a declarator: the type's name it declares.
  void declared_type() {
    each_child([&](TSNode inner, TSFieldId field) {
      if (field == symbols_.declarator && ts_node_symbol(inner) == symbols_.type_identifier) add(inner);
    });
  }

  // At a class's or struct's name: `A`, or `A` of `DB::A`.
  void type_name(TSNode name) {
    const TSSymbol type = ts_node_symbol(name);
    if (type == symbols_.type_identifier) {
      add(name);
    } else if (type == symbols_.qualified_identifier) {
      each_child([&](TSNode inner, TSFieldId field) {
        if (field == symbols_.name && ts_node_symbol(inner) == symbols_.type_identifier) add(inner);
      });
    }
  }

  void add(TSNode name) { names_.push_back({.name = name, .after_macro = false, .kind = std::nullopt}); }

  // Calls `visit(child, field)` for every child of the cursor's node with the
  // cursor on that child; `visit` may take the cursor below it and back.
  template <typename Visit>
  void each_child(Visit&& visit) {
    if (!ts_tree_cursor_goto_first_child(cursor_)) return;
    do {
      visit(ts_tree_cursor_current_node(cursor_), ts_tree_cursor_current_field_id(cursor_));
    } while (ts_tree_cursor_goto_next_sibling(cursor_));
    ts_tree_cursor_goto_parent(cursor_);
  }

  // At a pointer declarator: the function declarator it points to.
  void pointed_function(NameShapes shapes) {
    each_child([&](TSNode inner, TSFieldId field) {
      if (field == symbols_.declarator && ts_node_symbol(inner) == symbols_.function_declarator) {
        function_declarator(shapes);
      }
    });
  }

  // At a function declarator: the name in its declarator. The grammar gives
  // every function declarator its parameter list after that, which is all
  // the rest of the pattern asked.
  void function_declarator(NameShapes shapes) {
    each_child([&](TSNode child, TSFieldId field) {
      if (field == symbols_.declarator) function_name(child, shapes);
    });
  }

  // At the declarator of a function declarator.
  void function_name(TSNode name, NameShapes shapes) {
    const TSSymbol type = ts_node_symbol(name);
    if (type == symbols_.identifier) {
      names_.push_back({.name = name, .after_macro = true, .kind = std::nullopt});
      return;
    }
    if (shapes == NameShapes::IdentifierOnly) return;
    if (type == symbols_.operator_name) {
      names_.push_back({.name = name, .after_macro = false, .kind = std::nullopt});
    } else if (type == symbols_.field_identifier || type == symbols_.destructor_name) {
      names_.push_back({.name = name, .after_macro = false, .kind = name});
    } else if (type == symbols_.template_function) {
      template_name(std::nullopt);
    } else if (type == symbols_.qualified_identifier) {
      qualified_name(name, 1);
    }
  }

  // At a template function: its name, when an identifier.
  void template_name(std::optional<TSNode> kind) {
    each_child([&](TSNode name, TSFieldId field) {
      if (field == symbols_.name && ts_node_symbol(name) == symbols_.identifier) {
        names_.push_back({.name = name, .after_macro = false, .kind = kind});
      }
    });
  }

  // At a qualified name `depth` levels into `outer`, the one that makes the
  // definition a method. `A::f<int>` is read at the first level only.
  void qualified_name(TSNode outer, int depth) {
    each_child([&](TSNode name, TSFieldId field) {
      if (field != symbols_.name) return;
      const TSSymbol type = ts_node_symbol(name);
      if (type == symbols_.identifier || type == symbols_.destructor_name || type == symbols_.operator_name) {
        names_.push_back({.name = name, .after_macro = false, .kind = outer});
      } else if (type == symbols_.template_function && depth == 1) {
        template_name(outer);
      } else if (type == symbols_.qualified_identifier && depth < 3) {
        qualified_name(outer, depth + 1);
      }
    });
  }

  TSTreeCursor* cursor_;
  std::vector<NameInCode>& names_;
  const CppSymbols& symbols_;
};

}  // namespace

void find_names_in_code(TSNode item, TSNode captured, TSTreeCursor* cursor, std::vector<NameInCode>& names) {
  NameSearch(cursor, names).captured(item, captured);
}

}  // namespace brevlo
