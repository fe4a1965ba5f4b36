// Times find_symbols on one indexed tree, the index built once as a warm
// server keeps it: the name of each of a drawn sample of declarations and a
// part of each longer name; the median, 90th percentile and largest CPU
// time, the slowest queries with what the namesakes' count took of them,
// and a digest of every answer. With names given, prints for each its
// declaring files in find_symbols' order with namesake_reach's counts and a
// few of the users each reaches instead.
//
// Usage: symbol_search_bench DIRECTORY [--sample N] [--seed S] [--rounds R] [NAME...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "indexer/declaration_reach.h"
#include "indexer/symbol_search.h"
#include "indexer/tree_index.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The calling thread's CPU time: on a machine shared with builds, the wall
// clock measures the load more than the search.
double thread_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// FNV-1a over every answer's declarations in order: the same digest from
// two builds means the same answers.
void add_to_digest(std::uint64_t& digest, std::uint64_t value) {
  for (int byte = 0; byte < 8; ++byte) {
    digest ^= (value >> (8 * byte)) & 0xff;
    digest *= 0x100000001b3ull;
  }
}

struct Timed {
  std::string name;
  double search_ms;  // the least of the rounds
  double reach_ms;
  std::size_t matches;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: symbol_search_bench DIRECTORY [--sample N] [--seed S] [--rounds R] [NAME...]\n");
    return 2;
  }
  std::size_t sample = 300;
  unsigned seed = 31;
  int rounds = 3;
  std::vector<std::string> names;
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--sample" && i + 1 < argc) {
      sample = std::strtoul(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && i + 1 < argc) {
      seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      names.emplace_back(arg);
    }
  }
  brevlo::IndexOptions options;
  const auto indexing = Clock::now();
  auto index = brevlo::index_tree(argv[1], options, brevlo::LanguageSelection::all());
  if (!index) {
    std::fprintf(stderr, "%s\n", index.error().message.c_str());
    return 1;
  }
  const brevlo::TreeIndex& tree = **index;
  std::fprintf(stderr, "indexed %u files, %zu declarations in %.0f ms\n", tree.file_count(), tree.by_name().size(),
               ms_since(indexing));

  if (!names.empty()) {
    for (const std::string& name : names) {
      const std::map<std::uint32_t, std::uint32_t> reach = brevlo::namesake_reach(tree, name);
      std::printf("%s: %zu files use it\n", name.c_str(), tree.files_using(name).size());
      const std::vector<std::uint32_t> users = tree.files_using(name);
      std::uint32_t last = UINT32_MAX;
      for (brevlo::SymbolRef ref : brevlo::declarations_named(tree, name)) {
        if (ref.file == last) continue;
        last = ref.file;
        const auto at = reach.find(ref.file);
        std::printf("  %s:%llu weight %.2f reach %s use %.3f score %.4f\n", tree.path(ref.file).c_str(),
                    static_cast<unsigned long long>(tree.symbols(ref.file)[ref.symbol].line), tree.file_weight(ref.file),
                    at == reach.end() ? "-" : std::to_string(at->second).c_str(), tree.file_use(ref.file),
                    tree.score(ref));
        // Which users it reaches, the first few.
        const brevlo::DeclarationReach reaches(tree, ref.file, name);
        std::string reached;
        int shown = 0;
        for (std::uint32_t user : users) {
          if (user == ref.file || !reaches.reaches(user).value_or(false) || ++shown > 6) continue;
          reached.append(" ").append(tree.path(user));
          // The first name it uses that only the declarer declares, if any.
          for (brevlo::NameId id : tree.uses(user).names) {
            if (tree.declarer_count(id) != 1 || tree.files_declaring(id).front() != ref.file) continue;
            reached.append("(").append(*tree.declared_name(id)).append(")");
            break;
          }
        }
        if (!reached.empty()) std::printf("    reaches%s\n", reached.c_str());
      }
    }
    return 0;
  }

  // Each drawn name, then a part of it as an agent searching would type.
  const std::span<const brevlo::TreeIndex::Named> all = tree.by_name();
  std::mt19937 random(seed);
  std::vector<std::string> queries;
  for (std::size_t i = 0; i < sample && !all.empty(); ++i) {
    const std::string_view name = all[random() % all.size()].name;
    queries.emplace_back(name);
    if (name.size() >= 6) queries.emplace_back(name.substr(random() % (name.size() - 4), 4));
  }
  std::vector<Timed> timed;
  std::uint64_t digest = 0xcbf29ce484222325ull;
  for (const std::string& name : queries) {
    Timed one{name, 1e300, 1e300, 0};
    for (int round = 0; round < rounds; ++round) {
      double start = thread_ms();
      const std::vector<brevlo::SymbolMatch> matches = brevlo::find_symbols(tree, brevlo::SymbolQuery{.text = name});
      one.search_ms = std::min(one.search_ms, thread_ms() - start);
      one.matches = matches.size();
      if (round == 0) {
        for (const brevlo::SymbolMatch& match : matches) {
          add_to_digest(digest, match.declaration.file);
          add_to_digest(digest, match.declaration.symbol);
          add_to_digest(digest, static_cast<std::uint64_t>(match.match));
        }
      }
      start = thread_ms();
      (void)brevlo::namesake_reach(tree, name);
      one.reach_ms = std::min(one.reach_ms, thread_ms() - start);
    }
    timed.push_back(std::move(one));
  }
  std::sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.search_ms > b.search_ms; });
  std::vector<double> times;
  for (const Timed& one : timed) times.push_back(one.search_ms);
  std::sort(times.begin(), times.end());
  if (times.empty()) return 0;
  std::printf("find_symbols, %zu queries (names and parts), CPU time, least of %d rounds: median %.2f ms, 90th percentile "
              "%.2f, max %.2f; answers' digest %016llx\n",
              times.size(), rounds, times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 9 / 10)],
              times.back(), static_cast<unsigned long long>(digest));
  for (std::size_t i = 0; i < std::min<std::size_t>(10, timed.size()); ++i) {
    std::printf("  %-30s %8.2f ms (namesake_reach %.2f), %zu matches, %zu declarers, %zu users\n",
                timed[i].name.c_str(), timed[i].search_ms, timed[i].reach_ms, timed[i].matches,
                tree.declarer_count(brevlo::name_id(timed[i].name)), tree.files_using(timed[i].name).size());
  }
  return 0;
}
