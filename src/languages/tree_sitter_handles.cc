#include "languages/tree_sitter_handles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace brevlo {
namespace {

[[noreturn]] void stop(const std::string& message) {
  std::fputs((message + "\n").c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

std::string_view query_error_kind(TSQueryError error) {
  switch (error) {
    case TSQueryErrorNone:
      return "None";
    case TSQueryErrorSyntax:
      return "Syntax";
    case TSQueryErrorNodeType:
      return "NodeType";
    case TSQueryErrorField:
      return "Field";
    case TSQueryErrorCapture:
      return "Capture";
    case TSQueryErrorStructure:
      return "Structure";
    case TSQueryErrorLanguage:
      return "Language";
  }
  return "Unknown";
}

bool is_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '_' || c == '-' || c == '.' || c == '?' || c == '!';
}

// What failed at `offset`: the unknown name for node type, field and capture
// errors, otherwise the rest of the line from where the runtime gave up.
std::string_view query_error_message(std::string_view source, std::size_t offset, TSQueryError error) {
  std::string_view rest = source.substr(std::min(offset, source.size()));
  if (error == TSQueryErrorNodeType || error == TSQueryErrorField || error == TSQueryErrorCapture) {
    std::size_t end = 0;
    while (end < rest.size() && is_name_byte(rest[end])) ++end;
    return rest.substr(0, end);
  }
  if (error == TSQueryErrorLanguage) return "incompatible language";
  if (rest.empty()) return "unexpected end of query";
  return rest.substr(0, rest.find('\n'));
}

}  // namespace

ParserPtr new_parser(const TSLanguage* grammar) {
  ParserPtr parser(ts_parser_new());
  if (!ts_parser_set_language(parser.get(), grammar)) {
    stop("failed to load tree-sitter language: incompatible language version " +
         std::to_string(ts_language_version(grammar)) + ", expected " +
         std::to_string(TREE_SITTER_MIN_COMPATIBLE_LANGUAGE_VERSION) + " to " +
         std::to_string(TREE_SITTER_LANGUAGE_VERSION));
  }
  return parser;
}

TreeCursor::~TreeCursor() {
  if (cursor_) ts_tree_cursor_delete(&*cursor_);
}

TSTreeCursor* TreeCursor::on(TSNode node) {
  if (cursor_) {
    ts_tree_cursor_reset(&*cursor_, node);
  } else {
    cursor_ = ts_tree_cursor_new(node);
  }
  return &*cursor_;
}

QueryPtr compile_query(const TSLanguage* grammar, std::string_view source) {
  std::uint32_t error_offset = 0;
  TSQueryError error = TSQueryErrorNone;
  QueryPtr query(ts_query_new(grammar, source.data(), static_cast<std::uint32_t>(source.size()),
                              &error_offset, &error));
  if (query) return query;
  std::size_t offset = std::min<std::size_t>(error_offset, source.size());
  std::string_view before = source.substr(0, offset);
  std::size_t row = static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  std::size_t line_start = before.rfind('\n');
  std::size_t column = line_start == std::string_view::npos ? offset : offset - line_start - 1;
  stop("failed to compile query: row " + std::to_string(row) + ", column " + std::to_string(column) +
       ", offset " + std::to_string(offset) + ", message \"" +
       std::string(query_error_message(source, offset, error)) + "\", kind " +
       std::string(query_error_kind(error)));
}

std::optional<std::uint32_t> capture_id(const TSQuery* query, std::string_view name) {
  for (std::uint32_t id = 0; id < ts_query_capture_count(query); ++id) {
    std::uint32_t length = 0;
    const char* text = ts_query_capture_name_for_id(query, id, &length);
    if (std::string_view(text, length) == name) return id;
  }
  return std::nullopt;
}

std::vector<std::vector<AnyOfTest>> any_of_tests(const TSQuery* query) {
  const auto string_of = [query](std::uint32_t id) {
    std::uint32_t length = 0;
    const char* text = ts_query_string_value_for_id(query, id, &length);
    return std::string_view(text, length);
  };
  std::vector<std::vector<AnyOfTest>> tests;
  const std::uint32_t patterns = ts_query_pattern_count(query);
  for (std::uint32_t pattern = 0; pattern < patterns; ++pattern) {
    std::uint32_t count = 0;
    const TSQueryPredicateStep* steps = ts_query_predicates_for_pattern(query, pattern, &count);
    // Each predicate is a string (its name), its arguments, and a Done step.
    for (std::uint32_t i = 0; i < count;) {
      std::uint32_t end = i;
      while (end < count && steps[end].type != TSQueryPredicateStepTypeDone) ++end;
      const bool any_of = end - i >= 3 && steps[i].type == TSQueryPredicateStepTypeString &&
                          string_of(steps[i].value_id) == "any-of?" &&
                          steps[i + 1].type == TSQueryPredicateStepTypeCapture;
      if (!any_of) {
        const std::string name =
            steps[i].type == TSQueryPredicateStepTypeString ? std::string(string_of(steps[i].value_id)) : "";
        stop("unsupported query predicate: \"" + name + "\" in pattern " + std::to_string(pattern));
      }
      AnyOfTest test{.capture = steps[i + 1].value_id, .values = {}};
      for (std::uint32_t j = i + 2; j < end; ++j) {
        if (steps[j].type != TSQueryPredicateStepTypeString) {
          stop("unsupported query predicate: \"any-of?\" with a capture among its values in pattern " +
               std::to_string(pattern));
        }
        test.values.push_back(string_of(steps[j].value_id));
      }
      if (tests.size() <= pattern) tests.resize(pattern + 1);
      tests[pattern].push_back(std::move(test));
      i = end + 1;
    }
  }
  return tests;
}

bool passes(std::span<const AnyOfTest> tests, const TSQueryMatch& match, std::string_view text) {
  for (const AnyOfTest& test : tests) {
    for (std::uint16_t i = 0; i < match.capture_count; ++i) {
      const TSQueryCapture& capture = match.captures[i];
      if (capture.index != test.capture) continue;
      const std::uint32_t start = ts_node_start_byte(capture.node);
      const std::string_view captured = text.substr(start, ts_node_end_byte(capture.node) - start);
      if (std::find(test.values.begin(), test.values.end(), captured) == test.values.end()) return false;
    }
  }
  return true;
}

TreePtr parse_text(TSParser* parser, std::string_view text) {
  if (text.size() > std::numeric_limits<std::uint32_t>::max()) return nullptr;
  // A grammar's external scanner may keep state that the runtime's reset at
  // the start of a parse does not clear (Python's remembers being inside an
  // f-string), so a text ending in an open f-string would change how the next
  // text on this parser is read, and with workers taking files in any order,
  // the map. Setting the language again gives the parse a newly created
  // scanner; it costs one small allocation.
  ts_parser_set_language(parser, ts_parser_language(parser));
  TreePtr tree(ts_parser_parse_string(parser, nullptr, text.data(), static_cast<std::uint32_t>(text.size())));
  // A parse that gives up keeps its partial state for a later resumption;
  // the parser is reused for other texts, so drop it.
  if (!tree) ts_parser_reset(parser);
  return tree;
}

}  // namespace brevlo
