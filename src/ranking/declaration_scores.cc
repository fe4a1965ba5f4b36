#include "ranking/declaration_scores.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace brevlo {
namespace {

// What a declaration nobody uses scores, per unit of its file's rank: such
// declarations come after used ones, those of central files first.
constexpr double kUnusedShare = 1.0 / 64;
// Mentioned names, and names the focus files use, score this many times
// what their uses give.
constexpr double kMentionBoost = 16;
constexpr double kFocusUseBoost = 16;

// A name declared in D files (by weight) hands the first of its declarations
// to be taken 1/(1 + log2 D) of its uses, the others 1/D: `new`, `len` or
// `Error` declared in hundreds of files are among the names most used, and
// one of their declarations stands for the name in the map, while the rest
// add little. A name of two declarers keeps half its uses for the first, one
// of 600 a tenth. The first share can be this large because a declaration
// whose name the map already holds waits behind the other declarations of
// its file (see Interleave): the name's declarations in other files never
// hold those files back.
double first_share(double declarers) { return 1 / (1 + std::log2(std::max(1.0, declarers))); }

}  // namespace

DeclarationScores score_declarations(const std::vector<FileEntry>& files, const NameGraph& graph,
                                     const std::vector<double>& weights, const std::vector<double>& rank,
                                     const FocusedNames& focused) {
  const std::size_t nodes = rank.size();
  // What the files that use a name hold of rank, all together, each file
  // by the square root of its rank: a central file's use says more than a
  // peripheral one's, but a name used in a hundred files says more than one
  // used by a few central ones. Rank alone gathers on the few files most
  // used, and the names only they use would crowd out the names every file
  // uses.
  std::vector<double> user_weight(nodes);
  for (std::size_t u = 0; u < nodes; ++u) user_weight[u] = std::sqrt(rank[u]);
  std::vector<double> users_rank(graph.ids.size(), 0.0);
  for (std::size_t u = 0; u < nodes; ++u) {
    for (const std::uint32_t* n = graph.used.begin(u); n != graph.used.end(u); ++n) users_rank[*n] += user_weight[u];
  }

  // A name's uses are shared among the files declaring it by their
  // weights: a common word that a hand-written module declares beside a
  // few bundles of third-party code is most likely used for the module's.
  // The share goes by all the files declaring its text, whichever of the
  // text's names each one declares (see NameGraph).
  std::vector<double> declarers_weight(graph.ids.size(), 0.0);  // per first name of a text
  for (std::size_t n = 0; n < graph.ids.size(); ++n) {
    for (const std::uint32_t* f = graph.declarers.begin(n); f != graph.declarers.end(n); ++f) {
      declarers_weight[graph.first[n]] += weights[*f];
    }
  }

  DeclarationScores result;
  std::vector<std::vector<double>>& scores = result.scores;
  std::vector<std::vector<std::uint32_t>>& sorted = result.sorted;
  std::vector<std::vector<std::uint32_t>>& name_index = result.name_index;
  scores.resize(files.size());
  sorted.resize(files.size());
  name_index.resize(files.size());
  result.repeat_share.resize(graph.ids.size());
  for (std::size_t n = 0; n < graph.ids.size(); ++n) {
    if (graph.first[n] != n) continue;
    // Never above 1: keys only fall as declarations are taken.
    result.repeat_share[n] = std::min(1.0, 1 / (declarers_weight[n] * first_share(declarers_weight[n])));
  }
  std::vector<std::uint32_t> repeats;
  std::vector<std::uint8_t> tiers;  // per symbol of the file at hand
  // Per first name of a text: 1 + the last file whose list took it, so that
  // finding a file's repeated names allocates nothing.
  std::vector<std::uint32_t> taken_by(graph.ids.size(), 0);
  for (std::uint32_t f = 0; f < files.size(); ++f) {
    const std::vector<SymbolEntry>& symbols = files[f].symbols;
    scores[f].reserve(symbols.size());
    name_index[f].reserve(symbols.size());
    for (const SymbolEntry& symbol : symbols) {
      const std::uint32_t n = graph.index_of(name_id(symbol.name), f);
      const std::uint32_t text = graph.first[n];
      double used_by = users_rank[n];
      if (graph.used.holds(f, n)) used_by -= user_weight[f];
      used_by *= weights[f] * first_share(declarers_weight[text]) * graph.specificity[n];
      if (focused.is_mentioned(n)) used_by *= kMentionBoost;
      // What the focus uses leads its declarer's list.
      if (focused.is_used_by_focus(n)) used_by *= kFocusUseBoost;
      scores[f].push_back(weights[f] * (std::max(used_by, 0.0) + kUnusedShare * rank[f]));
      name_index[f].push_back(text);
    }
    sorted[f].resize(symbols.size());
    std::iota(sorted[f].begin(), sorted[f].end(), 0);
    // Each symbol's tier once, not twice per comparison.
    tiers.resize(symbols.size());
    for (std::size_t s = 0; s < symbols.size(); ++s) {
      tiers[s] = focused.is_mentioned(name_index[f][s]) ? 0 : symbols[s].name.size() > kShortName ? 1 : 2;
    }
    const std::vector<double>& file_scores = scores[f];
    // Ties left go by the symbols' own order, as a stable sort would leave
    // them, without the buffer one allocates per file.
    std::sort(sorted[f].begin(), sorted[f].end(), [&](std::uint32_t a, std::uint32_t b) {
      if (tiers[a] != tiers[b]) return tiers[a] < tiers[b];
      if (file_scores[a] != file_scores[b]) return file_scores[a] > file_scores[b];
      if (symbols[a].name != symbols[b].name) return symbols[a].name < symbols[b].name;
      if (symbols[a].line != symbols[b].line) return symbols[a].line < symbols[b].line;
      return a < b;
    });
    // A name the file declares again (overloads, a class's constructors)
    // comes after all its other names: the first already shows the name.
    repeats.clear();
    std::size_t kept = 0;
    for (std::uint32_t s : sorted[f]) {
      std::uint32_t& taken = taken_by[name_index[f][s]];
      if (taken != f + 1) {
        taken = f + 1;
        sorted[f][kept++] = s;
      } else {
        repeats.push_back(s);
      }
    }
    std::copy(repeats.begin(), repeats.end(), sorted[f].begin() + static_cast<std::ptrdiff_t>(kept));
  }
  return result;
}

}  // namespace brevlo
