#pragma once

#include <tree_sitter/api.h>

#include <optional>
#include <vector>

namespace brevlo {

// A name a C++ function definition's declarator gives it.
struct DeclaratorName {
  TSNode name;
  // Whether the name is a plain identifier, which a macro before it may have
  // pushed out of place (the `name.after_macro` rule of the queries).
  bool after_macro = false;
  // The node whose type makes the definition a method: a member name, a
  // destructor's name in the class body, or a qualified name. None for a
  // function.
  std::optional<TSNode> kind;
};

// Finds, in the C++ grammar's tree, the names a `function_definition` gets
// from its `declarator` child, on which `cursor` stands, and appends them to
// `names` in the order of the text. Leaves the cursor anywhere.
//
// These are the shapes of a name that real code has, each followed by its
// parameter list in the same declarator:
// - `f(...)`, `*f(...)`, `&f(...)`: the name is an identifier, an operator,
//   a member name, a destructor's name, a template's specialisation (`f<int>`)
//   or a qualified name up to three levels deep (`A::f`, `ns::A::~A`,
//   `A::operator=`, `A::f<int>`), the qualified ones making it a method;
// - `**f(...)` and `(*f(...))(...)` (a function returning a pointer to a
//   function): an identifier.
//
// The query could say the same as one pattern, and did, but the runtime's
// analysis of its nested alternatives cost every run reading C++ 40 ms of
// compiling (62 ms against 22 ms for the rest of the query), serially,
// before the first C++ file could be searched. The rules here follow that
// pattern's matching exactly: a child's field as the runtime gives it, types
// by the grammar's symbols.
void find_declarator_names(TSTreeCursor* cursor, std::vector<DeclaratorName>& names);

}  // namespace brevlo
