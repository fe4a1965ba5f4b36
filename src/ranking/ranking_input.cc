/*
 * Joins each path with its uses in one list whose indexes line up with the entries.
 */
#include "ranking/ranking_input.h"

namespace brevlo {

std::vector<FileRecord> file_records(const std::vector<FileEntry>& files, const std::vector<FileUses>& uses,
                                     const std::vector<FileUses>& other_uses,
                                     const std::vector<std::string>& other_paths) {
  std::vector<FileRecord> records;
  records.reserve(files.size() + other_paths.size());
  for (std::size_t f = 0; f < files.size(); ++f) {
    // Path and uses are borrowed, so reallocating either vector later leaves the record dangling.
    records.push_back(FileRecord{files[f].path, f < uses.size() ? &uses[f] : nullptr});
  }
  for (std::size_t o = 0; o < other_paths.size(); ++o) {
    // With 3 files, other_paths[0] becomes record 3.
    records.push_back(FileRecord{other_paths[o], o < other_uses.size() ? &other_uses[o] : nullptr});
  }
  return records;
}

}  // namespace brevlo
