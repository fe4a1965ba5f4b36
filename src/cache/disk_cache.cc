#include "cache/disk_cache.h"

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

#include "cache/entry_codec.h"
#include "cache/racily_clean.h"
#include "languages/extraction.h"
#include "languages/language.h"

namespace brevlo {
namespace {

// An entry found longer ago than this is marked as used again; more often
// would make every warm run a write.
constexpr std::int64_t kUseMarkSeconds = 3600;

// What reading the file for `gathering` would give: uses only when gathered.
IndexedFile as_gathered(DecodedEntry entry, const Gathering& gathering) {
  if (!gathering.uses) entry.indexed.uses = FileUses{};
  return std::move(entry.indexed);
}

}  // namespace

DiskCache::DiskCache(std::unique_ptr<DiskStore> store) : store_(std::move(store)) {}

Result<std::unique_ptr<DiskCache>> DiskCache::open(const std::string& folder, std::uint64_t capacity_bytes) {
  if (Status made = make_cache_folder(folder); !made) return made.error();
  Result<std::unique_ptr<DiskStore>> store = DiskStore::open(folder, capacity_bytes);
  if (!store) {
    if (store.error().kind == ErrorKind::Refused) return store.error();
    return std::unique_ptr<DiskCache>();
  }
  return std::make_unique<DiskCache>(std::move(*store));
}

std::optional<std::string> DiskCache::entry_key(const std::string& path, const ContentHash& content) {
  std::optional<Language> language = language_for_path(path);
  if (!language) return std::nullopt;
  // What produced an entry: this format, this build's extractor and the
  // language, so that an entry is only ever read back by a build that would
  // extract the same from the same text, and the same bytes in a .ts and a
  // .py file stay apart.
  std::string key(reinterpret_cast<const char*>(content.bytes.data()), content.bytes.size());
  const std::uint64_t producer = extractor_identity();
  for (int i = 0; i < 8; ++i) key.push_back(static_cast<char>(producer >> (8 * i)));
  key.push_back(static_cast<char>(*language));
  key.push_back(static_cast<char>(kEntryFormat));
  return key;
}

void DiskCache::begin_run() {
  now_s_ = static_cast<std::int64_t>(std::time(nullptr));
  found_.clear();
  seen_.clear();
  writes_ = StoreWrites{};
  store_->begin_reads();
}

std::optional<IndexedFile> DiskCache::find_entry(const std::string& key, const Gathering& gathering) {
  std::optional<DiskStore::FoundEntry> found = store_->entry(key);
  if (!found) return std::nullopt;
  std::optional<DecodedEntry> decoded = decode_entry(found->value, key);
  if (!decoded) {
    // Another key's entry, or bytes this program did not write: the database
    // is checked before the run writes, and the entry is replaced when the
    // file is stored.
    store_->suspect_damage();
    return std::nullopt;
  }
  if (!serves(Gathering{.uses = decoded->with_uses}, gathering)) return std::nullopt;
  {
    std::lock_guard lock(mutex_);
    found_.insert(key);
    if (found->used_s < now_s_ - kUseMarkSeconds) writes_.touched.push_back(key);
  }
  return as_gathered(std::move(*decoded), gathering);
}

std::optional<IndexedFile> DiskCache::find(const std::string& path, const FileStatus& walked,
                                           const Gathering& gathering) {
  seen_.insert(path);
  std::optional<StoredFile> stored = store_->file(path);
  if (!stored || stored->status != walked) return std::nullopt;
  std::optional<std::string> key = entry_key(path, stored->content);
  if (!key) return std::nullopt;
  std::optional<IndexedFile> indexed = find_entry(*key, gathering);
  if (!indexed) return std::nullopt;
  indexed->read = ReadStamp{walked, stored->read_started_ns};
  indexed->content = stored->content;
  return indexed;
}

std::optional<IndexedFile> DiskCache::find_content(const std::string& path, const ContentHash& content,
                                                   const Gathering& gathering) {
  std::optional<std::string> key = entry_key(path, content);
  if (!key) return std::nullopt;
  return find_entry(*key, gathering);
}

void DiskCache::found_in_front(const std::string& path) { seen_.insert(path); }

void DiskCache::store(const std::string& path, const IndexedFile& indexed, const Gathering& gathering) {
  seen_.insert(path);
  // Nothing was read, so there is no content to keep.
  if (!indexed.content) return;
  std::optional<std::string> key = entry_key(path, *indexed.content);
  if (!key) return;
  if (!found_.contains(*key)) {
    writes_.entries.push_back({*key, encode_entry(indexed, gathering.uses, *key)});
    // Stored once per run, however many files share the content.
    found_.insert(*key);
  }
  if (indexed.read && is_racily_clean(*indexed.read)) {
    writes_.files.push_back({path, StoredFile{indexed.read->status, indexed.read->started_ns, *indexed.content}});
  }
}

void DiskCache::end_run(const std::string& resolved_root, const LanguageSelection& read) {
  store_->end_reads();
  if (store_->stopped()) return;
  // Rows of files that this run's walk no longer yields; those of languages
  // it did not read stay for a run that reads them.
  for (std::string& path : store_->paths_below(resolved_root)) {
    if (!seen_.contains(path) && read.language_for_path(path)) writes_.gone.push_back(std::move(path));
  }
  std::optional<std::int64_t> root_used = store_->root_used(resolved_root);
  if (!root_used || *root_used < now_s_ - kUseMarkSeconds) writes_.root = resolved_root;
  if (!writes_.empty() || !writes_.root.empty()) {
    writes_.in_use = std::move(found_);
    store_->write(writes_, now_s_);
  }
  writes_ = StoreWrites{};
  seen_.clear();
  found_.clear();
}

}  // namespace brevlo
