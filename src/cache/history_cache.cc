/*
 * Looks up a repository's change history in three places, cheapest first: the map in memory, a
 * file under the folder, then read_change_history. A result from either slower place is put in the
 * map, and a freshly read one is also written to the file. The file's text carries its full key
 * and ends in a checksum, so decode_history can turn down a file made for another commit or other
 * limits, and the lookup then falls through to the repository. encode_history and decode_history
 * must agree field by field.
 */
#include "cache/history_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>
#include <xxhash.h>

#include <cstdint>
#include <cstdio>
#include <utility>

#include "common/file_reading.h"

namespace brevlo {
namespace {

constexpr std::string_view kMagic = "brevlo history 1\n";
constexpr const char* kSubfolder = "history-1";

// Lowest byte first whatever the machine's byte order: 258 becomes the bytes 2, 1, 0, 0.
void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

void put_text(std::string& out, std::string_view text) {
  put_u32(out, static_cast<std::uint32_t>(text.size()));
  out.append(text);
}

// The length before each text keeps neighbouring fields apart: "ab" then "c" gives other bytes
// than "a" then "bc".
std::string key_of(const RepositoryHead& head, const HistoryLimits& limits) {
  std::string key;
  put_text(key, head.git_directory);
  put_text(key, head.prefix);
  put_text(key, head.commit);
  put_u32(key, limits.commits);
  put_u32(key, limits.most_files);
  return key;
}

// Reads what encode_history wrote, failing on any byte out of place.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  // Takes nothing when fewer than four bytes are left.
  bool u32(std::uint32_t& value) {
    if (bytes_.size() < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes_[i])} << (8 * i);
    bytes_.remove_prefix(4);
    return true;
  }
  // A failure may come after the length has been consumed, so a Reader that has failed once must
  // not be read further.
  bool text(std::string& value) {
    std::uint32_t size = 0;
    if (!u32(size) || bytes_.size() < size) return false;
    value.assign(bytes_.substr(0, size));
    bytes_.remove_prefix(size);
    return true;
  }
  bool done() const { return bytes_.empty(); }
  // Counts of items of at least `least` bytes each that the rest could hold.
  bool fits(std::uint32_t count, std::size_t least) const { return count <= bytes_.size() / least; }

 private:
  std::string_view bytes_;
};

std::uint64_t check_of(std::string_view bytes) { return XXH3_64bits(bytes.data(), bytes.size()); }

}  // namespace

// The checksum goes last because it covers all that precedes it, the magic and key included.
std::string encode_history(const RepositoryHead& head, const HistoryLimits& limits, const ChangeHistory& history) {
  std::string out(kMagic);
  put_text(out, key_of(head, limits));
  put_text(out, history.head);
  put_u32(out, static_cast<std::uint32_t>(history.paths.size()));
  for (const std::string& path : history.paths) put_text(out, path);
  put_u32(out, static_cast<std::uint32_t>(history.commits.size()));
  for (const ChangeHistory::Commit& commit : history.commits) {
    put_u32(out, commit.age);
    put_u32(out, commit.touched);
    put_u32(out, static_cast<std::uint32_t>(commit.files.size()));
    for (std::uint32_t file : commit.files) put_u32(out, file);
  }
  const std::uint64_t check = check_of(out);
  put_u32(out, static_cast<std::uint32_t>(check));
  put_u32(out, static_cast<std::uint32_t>(check >> 32));
  return out;
}

std::optional<ChangeHistory> decode_history(const RepositoryHead& head, const HistoryLimits& limits,
                                            std::string_view bytes) {
  // The size test also keeps the subtraction of the 8 checksum bytes from wrapping below zero.
  if (bytes.size() < kMagic.size() + 8 || !bytes.starts_with(kMagic)) return std::nullopt;
  const std::string_view body = bytes.substr(0, bytes.size() - 8);
  Reader check_reader(bytes.substr(body.size()));
  std::uint32_t low = 0, high = 0;
  if (!check_reader.u32(low) || !check_reader.u32(high)) return std::nullopt;
  if ((std::uint64_t{high} << 32 | low) != check_of(body)) return std::nullopt;

  Reader in(body.substr(kMagic.size()));
  std::string key;
  ChangeHistory history;
  std::uint32_t paths = 0, commits = 0;
  // A path takes at least the 4 bytes of its length, so with 40 bytes left a count above 10 is
  // refused before resize can allocate for it.
  if (!in.text(key) || key != key_of(head, limits) || !in.text(history.head) || !in.u32(paths) ||
      !in.fits(paths, 4)) {
    return std::nullopt;
  }
  history.paths.resize(paths);
  for (std::string& path : history.paths) {
    if (!in.text(path)) return std::nullopt;
  }
  // A commit takes at least 12 bytes: its age, its touched count and its number of files.
  if (!in.u32(commits) || !in.fits(commits, 12)) return std::nullopt;
  history.commits.resize(commits);
  for (ChangeHistory::Commit& commit : history.commits) {
    std::uint32_t files = 0;
    if (!in.u32(commit.age) || !in.u32(commit.touched) || !in.u32(files) || !in.fits(files, 4)) return std::nullopt;
    commit.files.resize(files);
    for (std::uint32_t& file : commit.files) {
      // Files are indexes into history.paths, so one equal to the number of paths is already out
      // of range.
      if (!in.u32(file) || file >= paths) return std::nullopt;
    }
  }
  if (!in.done()) return std::nullopt;
  return history;
}

// The commit and limits are left out of the name, so a moved HEAD replaces the old file instead of
// adding one. Should two places share a hash, the key inside the file still tells them apart.
std::string HistoryCache::file_name(const RepositoryHead& head) {
  const std::string place = head.git_directory + '\0' + head.prefix;
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(check_of(place)));
  return std::string(kSubfolder) + "/" + name;
}

// The mutex is held only around the map, not during file or repository reads. Two threads that
// miss together may therefore both read the history; the later one replaces the map's entry, and
// the shared pointer keeps the earlier result alive for its caller.
std::shared_ptr<const ChangeHistory> HistoryCache::history(const RepositoryHead& head, const HistoryLimits& limits) {
  const std::string place = head.git_directory + '\0' + head.prefix;
  {
    std::lock_guard lock(mutex_);
    auto it = kept_.find(place);
    if (it != kept_.end() && it->second.commit == head.commit && it->second.limits == limits) {
      return it->second.history;
    }
  }
  std::shared_ptr<const ChangeHistory> history;
  const std::string path = folder_.empty() ? std::string() : folder_ + "/" + file_name(head);
  if (!path.empty()) {
    Result<std::string> bytes = read_regular_file(AT_FDCWD, path.c_str());
    if (bytes) {
      if (std::optional<ChangeHistory> decoded = decode_history(head, limits, *bytes)) {
        history = std::make_shared<const ChangeHistory>(std::move(*decoded));
      }
    }
  }
  if (!history) {
    history = std::make_shared<const ChangeHistory>(read_change_history(head, limits));
    if (!path.empty()) {
      // Written aside and renamed over, so that a reader never meets half a
      // file; a failure leaves the history to be read again next time.
      const std::string text = encode_history(head, limits, *history);
      ::mkdir((folder_ + "/" + kSubfolder).c_str(), 0700);
      // Made beside the final file so that the rename stays within one file system; mkstemp fills
      // in the X's, giving each writer its own file.
      std::string temporary = path + ".XXXXXX";
      const int fd = ::mkstemp(temporary.data());
      if (fd >= 0) {
        // A short write counts as a failure, and the temporary file is then removed.
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) ::unlink(temporary.c_str());
      }
    }
  }
  std::lock_guard lock(mutex_);
  kept_[place] = Kept{head.commit, limits, history};
  return history;
}

}  // namespace brevlo
