// The single-core limit for indexing: reads each listed file, parses it with
// the pinned runtime and grammar and runs its language's query over the whole
// tree, with parser, query and cursor reused, and does nothing else.
//
//   find DIR -type f > files.txt && bound files.txt      (or: ... | bound)

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "languages/language.h"
#include "languages/tree_sitter_handles.h"

namespace {

struct Pipeline {
  brevlo::ParserPtr parser;
  brevlo::QueryPtr query;
  brevlo::QueryCursorPtr cursor;
};

}  // namespace

int main(int argc, char** argv) {
  std::ifstream list_file;
  if (argc > 1) {
    list_file.open(argv[1]);
    if (!list_file) {
      std::fprintf(stderr, "bound: cannot open %s\n", argv[1]);
      return 1;
    }
  }
  std::istream& list = argc > 1 ? static_cast<std::istream&>(list_file) : std::cin;

  std::optional<Pipeline> pipelines[brevlo::kLanguageCount];
  std::uint64_t files = 0, bytes = 0, matches = 0;
  auto start = std::chrono::steady_clock::now();
  std::string path;
  while (std::getline(list, path)) {
    std::optional<brevlo::Language> language = brevlo::language_for_path(path);
    if (!language) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    std::optional<Pipeline>& pipeline = pipelines[static_cast<int>(*language)];
    if (!pipeline) {
      const TSLanguage* grammar = brevlo::grammar_for_language(*language);
      pipeline.emplace(Pipeline{brevlo::new_parser(grammar),
                                brevlo::compile_query(grammar, brevlo::query_for_language(*language)),
                                brevlo::QueryCursorPtr(ts_query_cursor_new())});
    }
    brevlo::TreePtr tree = brevlo::parse_text(pipeline->parser.get(), text);
    if (!tree) continue;
    ts_query_cursor_exec(pipeline->cursor.get(), pipeline->query.get(), ts_tree_root_node(tree.get()));
    TSQueryMatch match;
    while (ts_query_cursor_next_match(pipeline->cursor.get(), &match)) ++matches;
    ++files;
    bytes += text.size();
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("bound: %llu files, %.1f MB, %llu matches, %.3f s, %.2f MB/s\n",
              static_cast<unsigned long long>(files), bytes / 1e6, static_cast<unsigned long long>(matches),
              seconds, bytes / 1e6 / seconds);
  return 0;
}
