#include "languages/tree_sitter_memory.h"

#include <sys/mman.h>
#include <tree_sitter/api.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace brevlo {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The blocks mapped here and not yet freed. A block's address is page-aligned,
// which an address from the C library seldom is, so a free looks here only
// for those. Queries are compiled one language at a time per thread, so a few
// slots are plenty; with none free a block comes from the C library. Slots
// change under the mutex; a free reads them without it, and the block it
// frees is its own, so no other thread changes that slot meanwhile.
struct MappedBlock {
  std::atomic<void*> start{nullptr};
  std::size_t length = 0;  // set before `start` is published
};
std::array<MappedBlock, 32> mapped_blocks;
std::mutex mapped_blocks_changing;

[[noreturn]] void out_of_memory(std::size_t bytes) {
  std::fprintf(stderr, "tree-sitter failed to allocate %zu bytes\n", bytes);
  std::abort();
}

std::size_t round_up(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

// `length` bytes (a multiple of the page) of zeroed memory, populated; none
// when the system has no mapping to give.
void* map_populated(std::size_t length) {
  // Mapped with room to start on a huge page, the slack handed back.
  const std::size_t slack = length >= kHugePage ? kHugePage : 0;
  void* mapped = ::mmap(nullptr, length + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* start = static_cast<char*>(mapped);
  if (slack != 0) {
    char* aligned = reinterpret_cast<char*>(round_up(reinterpret_cast<std::uintptr_t>(start), kHugePage));
    if (aligned != start) ::munmap(start, static_cast<std::size_t>(aligned - start));
    char* end = aligned + length;
    char* mapped_end = start + length + slack;
    if (mapped_end != end) ::munmap(end, static_cast<std::size_t>(mapped_end - end));
    start = aligned;
    // Only whole huge pages: the pages past the last one stay small, so the
    // block holds no more memory than its own length.
    const std::size_t huge = length / kHugePage * kHugePage;
    (void)::madvise(start, huge, MADV_HUGEPAGE);
  }
#ifdef MADV_POPULATE_WRITE
  // Every page at once; a kernel without it faults them in as they are met.
  (void)::madvise(start, length, MADV_POPULATE_WRITE);
#endif
  return start;
}

bool remember(void* start, std::size_t length) {
  std::lock_guard lock(mapped_blocks_changing);
  for (MappedBlock& block : mapped_blocks) {
    if (block.start.load(std::memory_order_relaxed) != nullptr) continue;
    block.length = length;
    block.start.store(start, std::memory_order_release);
    return true;
  }
  return false;
}

// The slot of `pointer` when it is a block mapped here.
MappedBlock* mapped_block(void* pointer) {
  if (pointer == nullptr || reinterpret_cast<std::uintptr_t>(pointer) % kPage != 0) return nullptr;
  for (MappedBlock& block : mapped_blocks) {
    if (block.start.load(std::memory_order_acquire) == pointer) return &block;
  }
  return nullptr;
}

void unmap(MappedBlock& block) {
  void* start = nullptr;
  std::size_t length = 0;
  {
    std::lock_guard lock(mapped_blocks_changing);
    start = block.start.load(std::memory_order_relaxed);
    length = block.length;
    block.start.store(nullptr, std::memory_order_relaxed);
  }
  ::munmap(start, length);
}

void* zeroed(std::size_t count, std::size_t size) {
  if (size != 0 && count > SIZE_MAX / size) out_of_memory(SIZE_MAX);
  const std::size_t bytes = count * size;
  if (bytes >= kLargeTreeSitterBlock) {
    const std::size_t length = round_up(bytes, kPage);
    if (void* block = map_populated(length)) {
      if (remember(block, length)) return block;
      ::munmap(block, length);
    }
  }
  void* block = std::calloc(count, size);
  if (block == nullptr && bytes != 0) out_of_memory(bytes);
  return block;
}

void* resized(void* pointer, std::size_t size) {
  if (MappedBlock* block = mapped_block(pointer)) {
    void* moved = std::malloc(size);
    if (moved == nullptr && size != 0) out_of_memory(size);
    std::memcpy(moved, pointer, std::min(size, block->length));
    unmap(*block);
    return moved;
  }
  void* moved = std::realloc(pointer, size);
  if (moved == nullptr && size != 0) out_of_memory(size);
  return moved;
}

void released(void* pointer) {
  if (MappedBlock* block = mapped_block(pointer)) {
    unmap(*block);
    return;
  }
  std::free(pointer);
}

}  // namespace

void serve_large_tree_sitter_blocks() {
  static std::once_flag installed;
  std::call_once(installed, [] { ts_set_allocator(nullptr, zeroed, resized, released); });
}

}  // namespace brevlo
