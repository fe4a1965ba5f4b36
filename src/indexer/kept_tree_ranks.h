#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "languages/language.h"
#include "ranking/reference_ranking.h"

namespace brevlo {

// What a watched tree's ranks were computed from, besides the files: the
// watch's generation (equal generations mean the same files with the same
// texts), what decides which of them a run reads, and the HEAD commit of the
// history whose activity weighs them ("" for none): a commit moves it
// without changing a file of the tree.
struct TreeRanksKey {
  std::uint64_t generation = 0;
  LanguageSelection languages = LanguageSelection::first_languages();
  std::uint64_t largest_file_bytes = 0;
  std::string history_head{};

  bool operator==(const TreeRanksKey&) const = default;
};

// The references ranking's tree ranks of one watched tree, kept from one run
// to the next so that a request on the unchanged tree, whatever its focus,
// ranks only its focus. They hold no pointer into a run's files, so a later
// run's equal files rank with them as with their own. One set is kept: a new
// state of the tree or another reading of it replaces it.
class KeptTreeRanks {
 public:
  // The ranks kept under `key`, or null. Ranks kept under another key are
  // dropped then, so that a large tree's graph is never held twice while the
  // new ranks are computed.
  const TreeRanks* find(const TreeRanksKey& key);
  const TreeRanks& keep(const TreeRanksKey& key, TreeRanks ranks);
  // How many times ranks were kept: once per state of the tree ranked.
  std::uint64_t keeps() const { return keeps_; }

 private:
  TreeRanksKey key_{};
  std::optional<TreeRanks> ranks_;
  std::uint64_t keeps_ = 0;
};

}  // namespace brevlo
