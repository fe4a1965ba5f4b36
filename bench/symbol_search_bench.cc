// Times find_symbols on one indexed tree, the index built once as a warm
// server keeps it: every exact name of a drawn sample of declarations, the
// median, 90th percentile and largest time, and the slowest names with what
// the namesakes' count took of them. With names given, prints for each its
// declaring files in find_symbols' order with namesake_reach's counts and a few
// of the users each reaches instead.
//
// Usage: symbol_search_bench DIRECTORY [--sample N] [--seed S] [--rounds R] [NAME...]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

  const std::span<const brevlo::TreeIndex::Named> all = tree.by_name();
  std::mt19937 random(seed);
  std::vector<Timed> timed;
  for (std::size_t i = 0; i < sample && !all.empty(); ++i) {
    const std::string name(all[random() % all.size()].name);
    Timed one{name, 1e300, 1e300, 0};
    for (int round = 0; round < rounds; ++round) {
      auto start = Clock::now();
      one.matches = brevlo::find_symbols(tree, brevlo::SymbolQuery{.text = name}).size();
      one.search_ms = std::min(one.search_ms, ms_since(start));
      start = Clock::now();
      (void)brevlo::namesake_reach(tree, name);
      one.reach_ms = std::min(one.reach_ms, ms_since(start));
    }
    timed.push_back(std::move(one));
  }
  std::sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.search_ms > b.search_ms; });
  std::vector<double> times;
  for (const Timed& one : timed) times.push_back(one.search_ms);
  std::sort(times.begin(), times.end());
  if (times.empty()) return 0;
  std::printf("find_symbols, %zu names, least of %d rounds: median %.2f ms, 90th percentile %.2f, max %.2f\n",
              times.size(), rounds, times[times.size() / 2], times[std::min(times.size() - 1, times.size() * 9 / 10)],
              times.back());
  for (std::size_t i = 0; i < std::min<std::size_t>(10, timed.size()); ++i) {
    std::printf("  %-30s %8.2f ms (namesake_reach %.2f), %zu matches, %zu declarers, %zu users\n",
                timed[i].name.c_str(), timed[i].search_ms, timed[i].reach_ms, timed[i].matches,
                tree.declarer_count(brevlo::name_id(timed[i].name)), tree.files_using(timed[i].name).size());
  }
  return 0;
}
