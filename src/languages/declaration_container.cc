/*
 * Works out which type a declaration belongs to when the syntax tree's nesting alone does not say
 * it. stated_container reads the answer from the declaration itself, for Go methods and qualified
 * C++ definitions, while find_container_blocks walks a Rust tree and collects its impl and trait
 * blocks. Both give byte spans into the source, not names. container_name reduces text written in
 * such a way to the bare name, as a view into the text it was given.
 */
#include "languages/declaration_container.h"

#include <cstring>

namespace brevlo {
namespace {

TSNode child_by_field(TSNode node, const char* field) {
  return ts_node_child_by_field_name(node, field, static_cast<std::uint32_t>(std::strlen(field)));
}

TextSpan span_of(TSNode node) { return TextSpan{ts_node_start_byte(node), ts_node_end_byte(node)}; }

bool is_type(TSNode node, std::string_view type) { return type == ts_node_type(node); }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r')) {
    text.remove_prefix(1);
  }
  while (!text.empty() &&
         (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r')) {
    text.remove_suffix(1);
  }
  return text;
}

// The Rust blocks among `parent`'s children, and those inside its modules.
void blocks_among(TSNode parent, std::vector<ContainerBlock>& blocks, int depth) {
  const std::uint32_t count = ts_node_named_child_count(parent);
  for (std::uint32_t i = 0; i < count; ++i) {
    const TSNode child = ts_node_named_child(parent, i);
    if (is_type(child, "impl_item")) {
      const TSNode type = child_by_field(child, "type");
      // A block whose type the parser could not supply is left out, so each entry has both spans.
      if (!ts_node_is_null(type)) blocks.push_back(ContainerBlock{span_of(child), span_of(type)});
    } else if (is_type(child, "trait_item")) {
      const TSNode name = child_by_field(child, "name");
      if (!ts_node_is_null(name)) blocks.push_back(ContainerBlock{span_of(child), span_of(name)});
    } else if (is_type(child, "mod_item") && depth < 8) {
      // Modules nest rarely and shallowly; a bound keeps a hostile file's
      // thousand nested modules from a deep recursion.
      const TSNode body = child_by_field(child, "body");
      // `mod x;` has no body and is passed over. The root is depth 0, so blocks inside up to eight
      // nested modules are found and deeper ones are not.
      if (!ts_node_is_null(body)) blocks_among(body, blocks, depth + 1);
    }
  }
}

}  // namespace

std::optional<TextSpan> stated_container(Language language, TSNode item, TSNode name, std::optional<TSNode> kind) {
  if (language == Language::Go && is_type(item, "method_declaration")) {
    // `func (c *Cart) Add()`: the receiver list's one parameter's type.
    const TSNode receiver = child_by_field(item, "receiver");
    if (ts_node_is_null(receiver) || ts_node_named_child_count(receiver) == 0) return std::nullopt;
    const TSNode type = child_by_field(ts_node_named_child(receiver, 0), "type");
    if (ts_node_is_null(type)) return std::nullopt;
    return span_of(type);
  }
  if (language == Language::Cpp && kind && is_type(*kind, "qualified_identifier")) {
    // `ns::A::f`: everything written before the name.
    const std::uint32_t start = ts_node_start_byte(*kind);
    const std::uint32_t end = ts_node_start_byte(name);
    if (end <= start) return std::nullopt;
    // The span keeps the trailing `::`, as in `ns::A::`; container_name strips it.
    return TextSpan{start, end};
  }
  return std::nullopt;
}

void find_container_blocks(Language language, TSNode root, std::vector<ContainerBlock>& blocks) {
  if (language != Language::Rust) return;
  blocks_among(root, blocks, 0);
}

std::string_view container_name(std::string_view written) {
  std::string_view text = trimmed(written);
  // Each round takes one suffix off the end until none is left: `ns::Map<K, V>::` loses `::`, then
  // `<K, V>`, and leaves `ns::Map`.
  while (true) {
    if (text.ends_with("::")) {
      text.remove_suffix(2);
    } else if (text.ends_with('.')) {
      text.remove_suffix(1);
    } else if (text.ends_with('>') || text.ends_with(']')) {
      // The arguments' group, balanced from its end.
      int depth = 0;
      std::size_t at = text.size();
      while (at > 0) {
        const char c = text[--at];
        if (c == '>' || c == ']') ++depth;
        // --depth runs on opening brackets only. In `Map<K, Vec<V>>` the depth reaches 2, falls to
        // 1 at the inner `<` and to 0 at the outer one, where `at` stops.
        if ((c == '<' || c == '[') && --depth == 0) break;
      }
      // The text ran out before the group was closed, so no name can be told and the result is
      // empty.
      if (depth != 0) return {};
      text.remove_suffix(text.size() - at);
    } else {
      break;
    }
    text = trimmed(text);
  }
  // Looks for the last separator, which works only once the argument groups are gone: in `Map<K,
  // ns::V>` it would find the one before V. `at` is one past the separator, so the cut removes
  // that too.
  for (std::size_t at = text.size(); at > 0; --at) {
    const char c = text[at - 1];
    if (c == ':' || c == '.' || c == ' ' || c == '*' || c == '&' || c == '(' || c == ')') {
      text.remove_prefix(at);
      break;
    }
  }
  return text;
}

}  // namespace brevlo
