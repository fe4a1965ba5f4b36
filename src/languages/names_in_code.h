#pragma once

#include <tree_sitter/api.h>

#include <optional>
#include <vector>

namespace brevlo {

// A name a C++ declaration gets from the node its query captured as
// `name.in_code`.
struct NameInCode {
  TSNode name;
  // Whether the name is a function's plain identifier, which a macro before
  // it may have pushed out of place (the `name.after_macro` rule of the
  // queries).
  bool after_macro = false;
  // The node whose type makes a function definition a method: a member name,
  // a destructor's name in the class body, or a qualified name. None for a
  // function and for the other declarations.
  std::optional<TSNode> kind;
};

// Finds, in the C++ grammar's tree, the names the declaration `item` gets
// from its child `captured`, on which `cursor` stands, and appends them to
// `names` in the order of the text. Leaves the cursor anywhere. (The node
// comes apart from the cursor: a cursor put on a node cannot tell the name
// its parent gives it, as `type_identifier` is the grammar's `identifier`
// named so by the declaration.) These are the shapes of a name that real code
// has:
// - a `function_definition`'s `declarator`, each followed by its parameter
//   list: `f(...)`, `*f(...)`, `&f(...)`, where the name is an identifier,
//   an operator, a member name, a destructor's name, a template's
//   specialisation (`f<int>`) or a name qualified up to three levels deep
//   (`A::f`, `ns::A::~A`, `A::operator=`, `A::f<int>`), the qualified ones
//   making it a method; `**f(...)` and `(*f(...))(...)` (a function
//   returning a pointer to a function), where it is an identifier;
// - a `type_definition`'s `declarator`: the new type's name, alone or under a
//   pointer, an array or a function declarator (`(*handler)(int)`);
// - a `class_specifier`'s or `struct_specifier`'s `name`: a type's name,
//   qualified (`struct DB::Writer`) or not.
//
// The query could say the same as patterns, and did, but the runtime's
// analysis of their nested alternatives cost every run reading C++ 49 ms of
// compiling (62 ms against 13 ms for the query without them), on one thread
// and before the first C++ file could be searched. The rules here follow
// those patterns' matching exactly: a child's field as the runtime gives it,
// types by the grammar's symbols.
void find_names_in_code(TSNode item, TSNode captured, TSTreeCursor* cursor, std::vector<NameInCode>& names);

}  // namespace brevlo
