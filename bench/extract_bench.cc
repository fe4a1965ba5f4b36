// Symbol extraction against the bare parse it is built on. Reads every listed
// file with a recognised extension and valid UTF-8 text into memory first,
// then, in the same process, times for several rounds:
//   parse    the tree-sitter parse alone, one reused parser per language
//   query    the parse and every match of the language's query, as bound does
//   extract  SymbolExtractor::extract (parse, query, entries, sort)
// and, with --fresh, extract_symbols (a new parser and query for every file).
// Reports each as MB/s (best round) and its throughput over parse's.
//
// With --kept-lines, times instead extraction gathering uses with the lines
// of the texts over the tools' parse bound kept (FileUses::lines) and with
// none kept, one after the other in each round, by the thread's CPU time
// (which a loaded machine moves less than the wall clock), and reports what
// the kept lines take: the files keeping them and the bytes of their blocks.
//
//   find DIR -type f > files.txt && extract_bench [--rounds N] [--fresh | --kept-lines] files.txt

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "languages/language.h"
#include "languages/symbol_extractor.h"
#include "languages/tree_sitter_handles.h"

namespace {

struct Source {
  brevlo::Language language;
  std::string text;
};

std::vector<Source> read_sources(std::istream& list, std::uint64_t& bytes) {
  std::vector<Source> sources;
  std::string path;
  while (std::getline(list, path)) {
    std::optional<brevlo::Language> language = brevlo::language_for_path(path);
    if (!language) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!brevlo::is_valid_utf8(text)) continue;
    bytes += text.size();
    sources.push_back({*language, std::move(text)});
  }
  return sources;
}

template <typename Work>
double seconds_of(Work&& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Extraction gathering uses, lines kept and not, interleaved by round.
int time_kept_lines(const std::vector<Source>& sources, double mb, int rounds) {
  brevlo::SymbolExtractor keeping;
  brevlo::SymbolExtractor not_keeping;
  not_keeping.keep_lines_above(UINT64_MAX);
  const brevlo::Gathering uses{.uses = true};
  double best_kept = 1e300, best_none = 1e300;
  std::uint64_t files = 0, names = 0, block_bytes = 0, heap_bytes = 0, used = 0;
  for (int round = 0; round < rounds; ++round) {
    double start = thread_seconds();
    for (const Source& source : sources) used += not_keeping.extract(source.text, source.language, uses).uses.names.size();
    best_none = std::min(best_none, thread_seconds() - start);
    files = names = block_bytes = heap_bytes = 0;
    start = thread_seconds();
    for (const Source& source : sources) {
      const brevlo::ExtractedText extracted = keeping.extract(source.text, source.language, uses);
      if (!extracted.uses.lines.kept()) continue;
      ++files;
      names += extracted.uses.names.size();
      block_bytes += extracted.uses.lines.bytes().size();
      heap_bytes += extracted.uses.lines.heap_bytes();
    }
    best_kept = std::min(best_kept, thread_seconds() - start);
  }
  std::printf("uses, no lines kept   %8.2f MB/s  (%.3f s of CPU)\n", mb / best_none, best_none);
  std::printf("uses, lines kept      %8.2f MB/s  (%.3f s of CPU)  %+.2f%%\n", mb / best_kept, best_kept,
              (best_kept / best_none - 1) * 100);
  std::printf("kept: %llu files, %llu names, %llu bytes of lines (%llu on the heap)  (%llu uses)\n",
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(names),
              static_cast<unsigned long long>(block_bytes), static_cast<unsigned long long>(heap_bytes),
              static_cast<unsigned long long>(used));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 5;
  bool fresh = false;
  bool kept_lines = false;
  const char* list_path = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--fresh") == 0) {
      fresh = true;
    } else if (std::strcmp(argv[i], "--kept-lines") == 0) {
      kept_lines = true;
    } else {
      list_path = argv[i];
    }
  }
  std::ifstream list_file;
  if (list_path) {
    list_file.open(list_path);
    if (!list_file) {
      std::fprintf(stderr, "extract_bench: cannot open %s\n", list_path);
      return 1;
    }
  }
  std::uint64_t bytes = 0;
  std::vector<Source> sources = read_sources(list_path ? list_file : std::cin, bytes);
  double mb = bytes / 1e6;
  std::printf("%zu files, %.1f MB, %d rounds\n", sources.size(), mb, rounds);
  if (kept_lines) return time_kept_lines(sources, mb, rounds);

  std::optional<brevlo::ParserPtr> parsers[brevlo::kLanguageCount];
  brevlo::QueryPtr queries[brevlo::kLanguageCount];
  brevlo::QueryCursorPtr cursor(ts_query_cursor_new());
  for (const Source& source : sources) {
    int slot = static_cast<int>(source.language);
    if (parsers[slot]) continue;
    const TSLanguage* grammar = brevlo::grammar_for_language(source.language);
    parsers[slot] = brevlo::new_parser(grammar);
    queries[slot] = brevlo::compile_query(grammar, brevlo::query_for_language(source.language));
  }
  brevlo::SymbolExtractor extractor;

  // Both sides count something from every file so neither can be skipped.
  std::uint64_t nodes = 0, matches = 0, symbols = 0;
  double best_parse = 1e300, best_query = 1e300, best_extract = 1e300, best_fresh = 1e300;
  for (int round = 0; round < rounds; ++round) {
    best_parse = std::min(best_parse, seconds_of([&] {
      for (const Source& source : sources) {
        brevlo::TreePtr tree =
            brevlo::parse_text(parsers[static_cast<int>(source.language)]->get(), source.text);
        if (tree) nodes += ts_node_child_count(ts_tree_root_node(tree.get()));
      }
    }));
    best_query = std::min(best_query, seconds_of([&] {
      for (const Source& source : sources) {
        int slot = static_cast<int>(source.language);
        brevlo::TreePtr tree = brevlo::parse_text(parsers[slot]->get(), source.text);
        if (!tree) continue;
        ts_query_cursor_exec(cursor.get(), queries[slot].get(), ts_tree_root_node(tree.get()));
        TSQueryMatch match;
        while (ts_query_cursor_next_match(cursor.get(), &match)) ++matches;
      }
    }));
    best_extract = std::min(best_extract, seconds_of([&] {
      for (const Source& source : sources) symbols += extractor.extract(source.text, source.language).size();
    }));
    if (fresh) {
      best_fresh = std::min(best_fresh, seconds_of([&] {
        for (const Source& source : sources) {
          symbols += brevlo::extract_symbols(source.text, source.language).size();
        }
      }));
    }
  }
  std::printf("parse    %8.2f MB/s  (%.3f s)\n", mb / best_parse, best_parse);
  std::printf("query    %8.2f MB/s  (%.3f s)  %.3f x parse\n", mb / best_query, best_query,
              best_parse / best_query);
  std::printf("extract  %8.2f MB/s  (%.3f s)  %.3f x parse, %.3f x query\n", mb / best_extract, best_extract,
              best_parse / best_extract, best_query / best_extract);
  if (fresh) {
    std::printf("fresh    %8.2f MB/s  (%.3f s)  %.3f x parse, %.3f x extract\n", mb / best_fresh, best_fresh,
                best_parse / best_fresh, best_extract / best_fresh);
  }
  std::printf("(%llu top-level nodes, %llu matches, %llu symbols)\n", static_cast<unsigned long long>(nodes),
              static_cast<unsigned long long>(matches), static_cast<unsigned long long>(symbols));
  return 0;
}
