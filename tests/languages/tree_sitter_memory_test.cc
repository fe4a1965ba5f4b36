#include "languages/tree_sitter_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "languages/language.h"
#include "languages/tree_sitter_handles.h"

// The functions the runtime allocates through, as it declares them itself.
extern "C" {
extern void* (*ts_current_calloc)(std::size_t, std::size_t);
extern void* (*ts_current_realloc)(void*, std::size_t);
extern void (*ts_current_free)(void*);
}

namespace brevlo {
namespace {

bool all_zero(const unsigned char* bytes, std::size_t length) {
  return std::all_of(bytes, bytes + length, [](unsigned char b) { return b == 0; });
}

TEST(TreeSitterMemory, ZeroedBlocksOfEverySizeKeepTheirBytesWhenResizedAndAreFreed) {
  serve_large_tree_sitter_blocks();
  const std::size_t sizes[] = {
      kLargeTreeSitterBlock - 1,              // from the C library
      kLargeTreeSitterBlock,                  // mapped, small pages
      (std::size_t{2} << 20) + 4096 + 17,     // a huge page and a tail
      (std::size_t{5} << 20) + 123,           // a compiled C# query's table
  };
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    // Twice: the second block may land where the first was.
    for (int round = 0; round < 2; ++round) {
      auto* block = static_cast<unsigned char*>(ts_current_calloc(size, 1));
      ASSERT_NE(block, nullptr);
      ASSERT_TRUE(all_zero(block, size));
      std::memset(block, 0xab, size);

      block = static_cast<unsigned char*>(ts_current_realloc(block, size * 2));
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(block[0], 0xab);
      EXPECT_EQ(block[size - 1], 0xab);
      block[size * 2 - 1] = 1;
      ts_current_free(block);
    }
    // In elements rather than bytes, and shrunk.
    auto* words = static_cast<std::uint16_t*>(ts_current_calloc(size / 2 + 1, sizeof(std::uint16_t)));
    ASSERT_TRUE(all_zero(reinterpret_cast<unsigned char*>(words), (size / 2 + 1) * sizeof(std::uint16_t)));
    words[0] = 7;
    words[size / 2] = 9;
    words = static_cast<std::uint16_t*>(ts_current_realloc(words, 2 * sizeof(std::uint16_t)));
    EXPECT_EQ(words[0], 7);
    ts_current_free(words);
  }
}

TEST(TreeSitterMemory, PageAlignedBlocksOfTheCLibraryGoBackToIt) {
  serve_large_tree_sitter_blocks();
  // Alignment alone must not pass a block for one mapped here.
  void* block = std::aligned_alloc(4096, 3 * 4096);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, 3 * 4096);
  block = ts_current_realloc(block, 5 * 4096);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(static_cast<unsigned char*>(block)[3 * 4096 - 1], 1);
  ts_current_free(block);
  ts_current_free(nullptr);
}

TEST(TreeSitterMemoryDeathTest, AnOverflowingCountStopsTheProcess) {
  serve_large_tree_sitter_blocks();
  EXPECT_DEATH(ts_current_calloc(SIZE_MAX / 2, 4), "tree-sitter failed to allocate");
}

TEST(TreeSitterMemory, QueriesCompiledOnSeveralThreadsAtOnceMatchTheirGrammars) {
  serve_large_tree_sitter_blocks();
  std::vector<std::uint32_t> patterns(kLanguageCount);
  for (std::size_t i = 0; i < kLanguageCount; ++i) {
    const Language language = static_cast<Language>(i);
    patterns[i] = ts_query_pattern_count(compile_query(grammar_for_language(language), query_for_language(language)).get());
  }
  std::vector<std::vector<std::uint32_t>> seen(4, std::vector<std::uint32_t>(kLanguageCount));
  {
    std::vector<std::jthread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t k = 0; k < kLanguageCount; ++k) {
          // Each thread in its own order, so different tables are live at once.
          const std::size_t i = (k + t * 3) % kLanguageCount;
          const Language language = static_cast<Language>(i);
          seen[t][i] =
              ts_query_pattern_count(compile_query(grammar_for_language(language), query_for_language(language)).get());
        }
      });
    }
  }
  for (const std::vector<std::uint32_t>& counts : seen) EXPECT_EQ(counts, patterns);
}

}  // namespace
}  // namespace brevlo
