/*
 * Serves ranks only while the key they were kept under still matches.
 */
#include "indexer/kept_tree_ranks.h"

#include <utility>

namespace brevlo {

const TreeRanks* KeptTreeRanks::find(const TreeRanksKey& key) {
  if (!ranks_) return nullptr;
  if (key_ != key) {
    ranks_.reset();
    return nullptr;
  }
  return &*ranks_;
}

const TreeRanks& KeptTreeRanks::keep(const TreeRanksKey& key, TreeRanks ranks) {
  key_ = key;
  ++keeps_;
  ranks_ = std::move(ranks);
  // A later find under another key destroys what this refers to.
  return *ranks_;
}

}  // namespace brevlo
