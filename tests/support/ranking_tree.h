#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "context_map/context_map.h"
#include "languages/name_uses.h"
#include "ranking/ranking_input.h"

namespace brevlo::testing {

// One file of a small tree for the ranking's units: what it declares and
// what it uses, by name, without any parsing.
struct TreeFile {
  std::string path;
  std::vector<std::string> declares;
  std::vector<std::string> uses;
  bool generated = false;
};

// The entries, uses and records of `files`: those that declare something
// become entries (in the table's order), the rest are users only.
struct RankingTree {
  std::vector<FileEntry> files;
  std::vector<FileUses> uses;
  std::vector<FileUses> other_uses;
  std::vector<std::string> other_paths;
  std::vector<FileRecord> records;

  explicit RankingTree(const std::vector<TreeFile>& table) {
    for (const TreeFile& file : table) {
      FileUses used;
      for (const std::string& name : file.uses) used.names.push_back(name_id(name));
      keep_distinct(used.names);
      used.generated = file.generated;
      if (file.declares.empty()) {
        other_paths.push_back(file.path);
        other_uses.push_back(std::move(used));
        continue;
      }
      FileEntry entry{.path = file.path, .symbols = {}};
      std::uint64_t line = 1;
      for (const std::string& name : file.declares) {
        entry.symbols.push_back(SymbolEntry{.name = name, .kind = SymbolKind::Function, .line = line++,
                                            .signature = "function " + name + "()"});
      }
      files.push_back(std::move(entry));
      uses.push_back(std::move(used));
    }
    records = file_records(files, uses, other_uses, other_paths);
  }
  RankingTree(const RankingTree&) = delete;  // the records point into it
  RankingTree& operator=(const RankingTree&) = delete;
};

}  // namespace brevlo::testing
