// The limit for indexing: reads each listed file, parses it with the pinned
// runtime and grammar and runs its language's query over the whole tree, with
// parser, query and cursor reused, and does nothing else.
//
//   find DIR -type f > files.txt && bound files.txt      (or: ... | bound)
//   bound --threads 2 files.txt
//
// One thread takes the files in the listed order. With --threads N, N threads
// share the files, largest first, each with its own parsers and cursors; each
// language's query is compiled once, by the first thread that needs it, while
// a thread that needs it too waits. That is the yardstick for several
// threads: the same work on the same machine, with no walk and no map.

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "languages/language.h"
#include "languages/tree_sitter_handles.h"

namespace {

struct ListedFile {
  std::string path;
  brevlo::Language language;
  std::uint64_t size = 0;
};

struct SharedQuery {
  std::once_flag compiled_once;
  brevlo::QueryPtr query;
};

struct Totals {
  std::uint64_t files = 0, bytes = 0, matches = 0;
};

// Parses and queries `files[i]` for every i the counter hands this thread.
Totals index_share(const std::vector<ListedFile>& files, std::atomic<std::size_t>& next, SharedQuery* queries) {
  brevlo::ParserPtr parsers[brevlo::kLanguageCount];
  brevlo::QueryCursorPtr cursor(ts_query_cursor_new());
  Totals totals;
  for (std::size_t i = next++; i < files.size(); i = next++) {
    const ListedFile& file = files[i];
    std::ifstream in(file.path, std::ios::binary);
    if (!in) continue;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const auto index = static_cast<std::size_t>(file.language);
    const TSLanguage* grammar = brevlo::grammar_for_language(file.language);
    SharedQuery& shared = queries[index];
    std::call_once(shared.compiled_once, [&] {
      shared.query = brevlo::compile_query(grammar, brevlo::query_for_language(file.language));
    });
    if (!parsers[index]) parsers[index] = brevlo::new_parser(grammar);
    brevlo::TreePtr tree = brevlo::parse_text(parsers[index].get(), text);
    if (!tree) continue;
    ts_query_cursor_exec(cursor.get(), shared.query.get(), ts_tree_root_node(tree.get()));
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor.get(), &match)) ++totals.matches;
    ++totals.files;
    totals.bytes += text.size();
  }
  return totals;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 1;
  int arg = 1;
  if (arg + 1 < argc && std::strcmp(argv[arg], "--threads") == 0) {
    const char* end = argv[arg + 1] + std::strlen(argv[arg + 1]);
    if (std::from_chars(argv[arg + 1], end, threads).ptr != end || threads == 0) {
      std::fprintf(stderr, "bound: --threads wants a count above 0\n");
      return 2;
    }
    arg += 2;
  }
  std::ifstream list_file;
  if (arg < argc) {
    list_file.open(argv[arg]);
    if (!list_file) {
      std::fprintf(stderr, "bound: cannot open %s\n", argv[arg]);
      return 1;
    }
  }
  std::istream& list = arg < argc ? static_cast<std::istream&>(list_file) : std::cin;

  auto start = std::chrono::steady_clock::now();
  std::vector<ListedFile> files;
  std::string path;
  while (std::getline(list, path)) {
    std::optional<brevlo::Language> language = brevlo::language_for_path(path);
    if (!language) continue;
    files.push_back(ListedFile{path, *language, 0});
  }
  if (threads > 1) {
    // Largest first, so that no thread starts a long file when the others are
    // nearly done.
    for (ListedFile& file : files) {
      struct stat status;
      if (stat(file.path.c_str(), &status) == 0) file.size = static_cast<std::uint64_t>(status.st_size);
    }
    std::stable_sort(files.begin(), files.end(), [](const ListedFile& a, const ListedFile& b) { return a.size > b.size; });
  }

  SharedQuery queries[brevlo::kLanguageCount];
  std::atomic<std::size_t> next{0};
  std::vector<Totals> shares(threads);
  {
    std::vector<std::jthread> others;
    for (unsigned t = 1; t < threads; ++t) others.emplace_back([&, t] { shares[t] = index_share(files, next, queries); });
    shares[0] = index_share(files, next, queries);
  }
  Totals totals;
  for (const Totals& share : shares) {
    totals.files += share.files;
    totals.bytes += share.bytes;
    totals.matches += share.matches;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("bound: %llu files, %.1f MB, %llu matches, %.3f s, %.2f MB/s\n",
              static_cast<unsigned long long>(totals.files), totals.bytes / 1e6,
              static_cast<unsigned long long>(totals.matches), seconds, totals.bytes / 1e6 / seconds);
  return 0;
}
