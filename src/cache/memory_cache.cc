#include "cache/memory_cache.h"

#include <utility>

#include "cache/racily_clean.h"
#include "common/paths.h"

namespace brevlo {
namespace {

// The heap block a string holds, if its text does not fit in the string
// itself.
std::uint64_t heap_bytes(const std::string& text) {
  const char* data = text.data();
  const char* object = reinterpret_cast<const char*>(&text);
  if (data >= object && data < object + sizeof text) return 0;
  return text.capacity() + 1;
}

// What the tree and list nodes of one entry take besides their values:
// libstdc++'s red-black node header (colour and three links) and list node
// header (two links).
constexpr std::uint64_t kTreeNodeHeader = 4 * sizeof(void*);
constexpr std::uint64_t kListNodeHeader = 2 * sizeof(void*);

}  // namespace

MemoryCache::MemoryCache(std::uint64_t capacity_bytes) : capacity_(capacity_bytes), producer_(extractor_identity()) {}

// Every field of IndexedFile has its heap bytes counted below; a new field
// fails this check until it is counted too.
// The content hash holds no heap bytes.
constexpr std::size_t kIndexedFileFields = sizeof(std::vector<SymbolEntry>) + sizeof(std::vector<SymbolExtent>) +
                                           sizeof(std::uint64_t) +
                                           sizeof(FileUses) + sizeof(std::optional<ReadStamp>) +
                                           sizeof(std::optional<ContentHash>);
static_assert(sizeof(IndexedFile) ==
                  (kIndexedFileFields + alignof(IndexedFile) - 1) / alignof(IndexedFile) * alignof(IndexedFile),
              "count the heap bytes of IndexedFile's new field in entry_bytes");

std::uint64_t MemoryCache::entry_bytes(const std::string& path, const IndexedFile& indexed) {
  std::uint64_t bytes = kTreeNodeHeader + sizeof(Entries::value_type) + kListNodeHeader +
                        sizeof(Entries::iterator) + heap_bytes(path);
  bytes += indexed.symbols.capacity() * sizeof(SymbolEntry);
  for (const SymbolEntry& symbol : indexed.symbols) {
    bytes += heap_bytes(symbol.name);
    if (symbol.signature) bytes += heap_bytes(*symbol.signature);
  }
  bytes += indexed.extents.capacity() * sizeof(SymbolExtent);
  for (const SymbolExtent& extent : indexed.extents) bytes += heap_bytes(extent.container);
  bytes += indexed.uses.names.capacity() * sizeof(NameId);
  // Shared with the tree index and the runs' results, counted here in full.
  bytes += indexed.uses.lines.heap_bytes();
  return bytes;
}

void MemoryCache::begin_run() { ++run_; }

std::optional<IndexedFile> MemoryCache::find(const std::string& path, const FileStatus& walked,
                                             const Gathering& gathering) {
  return find_handed(path, walked, gathering, HandedOn{});
}

std::optional<IndexedFile> MemoryCache::find_handed(const std::string& path, const FileStatus& walked,
                                                    const Gathering& gathering, const HandedOn& handed) {
  auto found = entries_.find(path);
  if (found == entries_.end()) return std::nullopt;
  Entry& entry = found->second;
  // Stores only keep entries with a read stamp.
  if (entry.indexed.read->status != walked || entry.producer != producer_) {
    erase(found);
    return std::nullopt;
  }
  if (!serves(entry.gathering, gathering)) return std::nullopt;
  touch(found);
  if (gathering.uses && handed.whole()) return entry.indexed;
  IndexedFile indexed;
  if (handed.signature_bytes == HandedOn{}.signature_bytes) {
    indexed.symbols = entry.indexed.symbols;
  } else {
    // Minified code holds signatures of many kilobytes.
    indexed.symbols.reserve(entry.indexed.symbols.size());
    for (const SymbolEntry& symbol : entry.indexed.symbols) {
      SymbolEntry& copy = indexed.symbols.emplace_back(SymbolEntry{symbol.name, symbol.kind, symbol.line, {}});
      if (symbol.signature) copy.signature.emplace(*symbol.signature, 0, handed.signature_bytes);
    }
  }
  if (handed.extents) indexed.extents = entry.indexed.extents;
  indexed.text_bytes = entry.indexed.text_bytes;
  // What reading the file for this request would give: uses only if asked.
  if (gathering.uses) {
    indexed.uses = entry.indexed.uses;
    indexed.content = entry.indexed.content;
  }
  indexed.read = entry.indexed.read;
  return indexed;
}

void MemoryCache::store(const std::string& path, const IndexedFile& indexed, const Gathering& gathering) {
  if (capacity_ == 0 || !indexed.read || !is_racily_clean(*indexed.read)) return;
  if (auto old = entries_.find(path); old != entries_.end()) erase(old);

  // A copy holds no spare capacity.
  IndexedFile kept = indexed;
  const std::uint64_t bytes = entry_bytes(path, kept);
  // Room is made from entries of earlier runs only, least recently requested
  // first.
  while (bytes_ + bytes > capacity_ && !recency_.empty() && recency_.back()->second.run != run_) {
    erase(recency_.back());
  }
  if (bytes_ + bytes > capacity_) return;

  auto [entry, inserted] = entries_.try_emplace(path);
  entry->second.indexed = std::move(kept);
  entry->second.gathering = gathering;
  entry->second.producer = producer_;
  entry->second.bytes = bytes;
  entry->second.run = run_;
  recency_.push_front(entry);
  entry->second.recency = recency_.begin();
  bytes_ += bytes;
}

void MemoryCache::end_run(const std::string& resolved_root, const LanguageSelection& read) {
  // Paths below a root follow it in byte order, though not all of those that
  // follow it are below it ("/a/b" < "/a/b-c" < "/a/b/c").
  for (auto entry = entries_.lower_bound(resolved_root);
       entry != entries_.end() && entry->first.starts_with(resolved_root);) {
    auto next = std::next(entry);
    // Languages are looked at last: on an unchanged tree the run found every
    // entry, and two lookups by extension per entry were much of what ending
    // it cost.
    if (entry->second.run != run_ && is_at_or_below(resolved_root, entry->first) &&
        !(language_for_path(entry->first) && !read.language_for_path(entry->first))) {
      erase(entry);
    }
    entry = next;
  }
}

bool MemoryCache::holds_below(const std::string& resolved_root) const {
  for (auto entry = entries_.lower_bound(resolved_root);
       entry != entries_.end() && entry->first.starts_with(resolved_root); ++entry) {
    if (is_at_or_below(resolved_root, entry->first)) return true;
  }
  return false;
}

void MemoryCache::touch(Entries::iterator entry) {
  entry->second.run = run_;
  recency_.splice(recency_.begin(), recency_, entry->second.recency);
}

void MemoryCache::erase(Entries::iterator entry) {
  bytes_ -= entry->second.bytes;
  recency_.erase(entry->second.recency);
  entries_.erase(entry);
}

}  // namespace brevlo
