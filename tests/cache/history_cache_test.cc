#include "cache/history_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/git_repository.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

const RepositoryHead kHead{.git_directory = "/r/.git/", .prefix = "lib/", .commit = std::string(40, 'c')};
const HistoryLimits kLimits{.commits = 100, .most_files = 8};

ChangeHistory sample_history() {
  return ChangeHistory{.head = kHead.commit,
                       .paths = {"a.rs", "b/c.rs", "d.rs"},
                       .commits = {{.age = 0, .touched = 2, .files = {0, 1}}, {.age = 7, .touched = 9, .files = {0, 1, 2}}}};
}

TEST(HistoryCodec, ReadsBackWhatItWroteAndNothingElse) {
  const ChangeHistory history = sample_history();
  const std::string bytes = encode_history(kHead, kLimits, history);
  EXPECT_EQ(decode_history(kHead, kLimits, bytes), history);
  EXPECT_EQ(decode_history(kHead, kLimits, encode_history(kHead, kLimits, ChangeHistory{})), ChangeHistory{});

  // Kept under another key: another commit, folder, repository or limits.
  RepositoryHead other = kHead;
  other.commit[0] = 'd';
  EXPECT_EQ(decode_history(other, kLimits, bytes), std::nullopt);
  other = kHead;
  other.prefix = "";
  EXPECT_EQ(decode_history(other, kLimits, bytes), std::nullopt);
  other = kHead;
  other.git_directory = "/s/.git/";
  EXPECT_EQ(decode_history(other, kLimits, bytes), std::nullopt);
  EXPECT_EQ(decode_history(kHead, HistoryLimits{.commits = 101, .most_files = 8}, bytes), std::nullopt);

  // Every cut and every flipped bit is found.
  for (std::size_t size = 0; size < bytes.size(); ++size) {
    EXPECT_EQ(decode_history(kHead, kLimits, bytes.substr(0, size)), std::nullopt) << "cut to " << size;
  }
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string flipped = bytes;
    flipped[at] = static_cast<char>(flipped[at] ^ 0x10);
    EXPECT_EQ(decode_history(kHead, kLimits, flipped), std::nullopt) << "flipped at " << at;
  }
  EXPECT_EQ(decode_history(kHead, kLimits, bytes + "x"), std::nullopt);
}

// A history is read once per HEAD: later by the same cache from memory, by
// a new one from the file. The file is checked: a damaged one is read again.
TEST(HistoryCache, KeepsAHistoryInMemoryAndOnDiskUnderItsHead) {
  if (!testing::GitRepository::git_installed()) GTEST_SKIP() << "git is not installed";
  testing::TempTree tree;
  testing::GitRepository repository(tree, "r");
  ASSERT_TRUE(repository.commit({"a.rs", "b.rs"}, "1"));
  ASSERT_TRUE(repository.commit({"a.rs", "b.rs"}, "2"));
  std::optional<RepositoryHead> head = find_repository_head(tree.path("r"));
  ASSERT_TRUE(head.has_value());
  const ChangeHistory read = read_change_history(*head, kLimits);
  ASSERT_EQ(read.commits.size(), 1u);

  const std::string folder = tree.path("cache");
  std::filesystem::create_directories(folder);
  HistoryCache first(folder);
  EXPECT_EQ(*first.history(*head, kLimits), read);
  // The repository gone, only a kept history can still be found.
  std::filesystem::remove_all(tree.path("r"));
  const ChangeHistory nothing = read_change_history(*head, kLimits);
  ASSERT_EQ(nothing, ChangeHistory{});
  EXPECT_EQ(*first.history(*head, kLimits), read);
  EXPECT_EQ(*HistoryCache(folder).history(*head, kLimits), read);
  EXPECT_EQ(*HistoryCache().history(*head, kLimits), nothing);

  RepositoryHead moved = *head;
  moved.commit[0] = moved.commit[0] == '0' ? '1' : '0';
  EXPECT_EQ(*first.history(moved, kLimits), nothing);
  EXPECT_EQ(*first.history(*head, HistoryLimits{.commits = 5, .most_files = 8}), nothing);

  // The file now holds the history of the last read; a damaged one is
  // refused rather than believed.
  const std::string file = folder + "/" + HistoryCache::file_name(*head);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << "brevlo history 1\ngarbage";
  EXPECT_EQ(*HistoryCache(folder).history(*head, kLimits), nothing);
  // A folder that cannot hold the file costs the read only.
  EXPECT_EQ(*HistoryCache(tree.path("missing/folder")).history(*head, kLimits), nothing);
}

}  // namespace
}  // namespace brevlo
