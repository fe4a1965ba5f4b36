// The cache's store over a damaged database file: the input is either a
// whole file (when it starts with SQLite's header) or edits to a database
// this program wrote, so that the fuzzer reaches past the header into pages,
// indexes and the schema. Opening, every kind of lookup, a suspected damage's
// check, a write and closing: no crash, no hang, and an entry that decodes
// for the key it was looked up by holds UTF-8 names and signatures only.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/disk_store.h"
#include "cache/entry_codec.h"
#include "common/utf8.h"

namespace {

constexpr std::int64_t kNow = 1'800'000'000;

std::string key_of(int i) { return std::string(26, static_cast<char>('a' + i)); }
std::string path_of(int i) { return "/r/f" + std::to_string(i) + ".ts"; }

brevlo::StoreWrites writes_of_a_run() {
  brevlo::StoreWrites writes;
  writes.root = "/r";
  for (int i = 0; i < 6; ++i) {
    brevlo::IndexedFile file;
    file.text_bytes = 100;
    file.symbols.push_back({"name" + std::to_string(i), brevlo::SymbolKind::Function, 3, "fn name()"});
    file.uses.names = {1, 5, 9};
    writes.entries.push_back({key_of(i), brevlo::encode_entry(file, i % 2 == 0, key_of(i))});
    brevlo::StoredFile stored;
    stored.status.inode = static_cast<std::uint64_t>(i);
    stored.content.bytes.fill(static_cast<unsigned char>(i));
    writes.files.push_back({path_of(i), stored});
  }
  return writes;
}

const std::string& folder() {
  static const std::string made = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "brevlo-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  return made;
}

std::string database_path() { return folder() + "/" + brevlo::DiskStore::kFileName; }

void remove_database() {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(database_path() + suffix);
}

std::string read_database() {
  std::ifstream in(database_path(), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A database as a run leaves it, everything in the main file.
const std::string& sound_database() {
  static const std::string bytes = [] {
    remove_database();
    {
      auto store = brevlo::DiskStore::open(folder(), std::uint64_t{1} << 30);
      if (!store || !(*store)->write(writes_of_a_run(), kNow)) std::abort();
    }
    return read_database();
  }();
  return bytes;
}

// Edits of the sound database: records of a 3-byte offset, a length byte
// (at most 16) and that many bytes to write there.
std::string edited(std::string_view edits) {
  std::string bytes = sound_database();
  while (edits.size() >= 4) {
    const std::size_t offset = (static_cast<unsigned char>(edits[0]) | static_cast<unsigned char>(edits[1]) << 8 |
                                static_cast<std::size_t>(static_cast<unsigned char>(edits[2])) << 16) %
                               bytes.size();
    const std::size_t length = std::min<std::size_t>(static_cast<unsigned char>(edits[3]) % 17, edits.size() - 4);
    for (std::size_t i = 0; i < length && offset + i < bytes.size(); ++i) bytes[offset + i] = edits[4 + i];
    edits.remove_prefix(4 + length);
  }
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string bytes = input.starts_with(std::string_view("SQLite format 3\0", 16)) ? std::string(input)
                                                                                          : edited(input);
  remove_database();
  std::ofstream(database_path(), std::ios::binary) << bytes;

  auto opened = brevlo::DiskStore::open(folder(), 1 << 16);
  if (!opened) return 0;
  std::unique_ptr<brevlo::DiskStore> store = std::move(*opened);
  store->begin_reads();
  for (int i = 0; i < 7; ++i) {
    if (std::optional<brevlo::DiskStore::FoundEntry> found = store->entry(key_of(i))) {
      std::optional<brevlo::DecodedEntry> decoded = brevlo::decode_entry(found->value, key_of(i));
      if (!decoded) {
        store->suspect_damage();
        continue;
      }
      for (const brevlo::SymbolEntry& symbol : decoded->indexed.symbols) {
        if (!brevlo::is_valid_utf8(symbol.name)) std::abort();
        if (symbol.signature && !brevlo::is_valid_utf8(*symbol.signature)) std::abort();
      }
    }
    (void)store->file(path_of(i));
  }
  (void)store->root_used("/r");
  (void)store->paths_below("/r");
  store->end_reads();
  (void)store->write(writes_of_a_run(), kNow + 1);
  (void)store->used_bytes();
  return 0;
}
