#include "ranking/interleave.h"

#include <algorithm>
#include <numeric>
#include <unordered_map>

#include "ranking/file_priors.h"
#include "ranking/name_graph.h"

namespace brevlo {
namespace {

// Discounts of a declaration's score for each one already taken from its
// file, from its top-level directory (per its expected part) and under its
// name. A name already in the map tells a reader little more when it shows
// up again in another file.
constexpr double kFileDiscount = 1.0 / 2;
constexpr double kDirectoryDiscount = 1.0 / 4;
constexpr double kNameDiscount = 4.0;
// The directories that give a head before any gives a second, at most. A
// small map holds about a hundred declarations: a tree of a hundred crates
// side by side would spend it on one declaration of each and leave out what
// the large ones have that everyone uses (a 4,096-token map of 121 crates
// held 109 heads). Past these, a directory's first declaration competes with
// the rest.
constexpr std::size_t kHeadDirectories = 32;

std::string_view top_directory(std::string_view path) {
  const std::size_t slash = path.find('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

}  // namespace

Interleave::Interleave(const std::vector<FileEntry>& files, const std::vector<double>& weights,
                       const std::vector<double>& rank, DeclarationScores& declarations, std::size_t names,
                       const std::vector<std::uint8_t>* mentioned)
    : files_(files), declarations_(declarations), mentioned_(mentioned) {
  // Top-level directories, numbered in file order; files at the root are
  // one more, named "".
  directory_of_.resize(files.size());
  std::unordered_map<std::string_view, std::uint32_t> numbers;
  for (std::size_t f = 0; f < files.size(); ++f) {
    const auto [at, added] =
        numbers.try_emplace(top_directory(files[f].path), static_cast<std::uint32_t>(numbers.size()));
    if (added) directory_names_.push_back(at->first);
    directory_of_[f] = at->second;
  }
  const std::size_t directories = directory_names_.size();

  // Code made by a program is not what an agent reads or edits: its
  // declarations come after all those written by hand. A weight alone cannot
  // hold them back, since a bundle of third-party code declares common words
  // ("for", "catch", "node") that nearly every file uses.
  hand_written_.resize(files.size());
  for (std::size_t f = 0; f < files.size(); ++f) hand_written_[f] = hand_written(weights[f]) ? 1 : 0;

  taken_from_file_.assign(files.size(), 0);
  taken_from_directory_.assign(directories, 0);
  taken_under_name_.assign(names, 0);
  next_.assign(files.size(), 0);
  waiting_.assign(files.size(), 0);

  // A directory is discounted by what it gave against its expected part:
  // one directory's worth where they hold the rank evenly, more for one
  // that holds more of it. A tree whose code sits mostly in one directory
  // beside a few small ones does not fill its map with the small ones.
  directory_rank_.assign(directories, 0.0);
  for (std::size_t f = 0; f < files.size(); ++f) directory_rank_[directory_of_[f]] += rank[f];
  const double total_rank = std::accumulate(directory_rank_.begin(), directory_rank_.end(), 0.0);
  expected_part_.assign(directories, 1.0);
  for (std::size_t d = 0; d < directories && total_rank > 0; ++d) {
    expected_part_[d] = std::max(1.0, directory_rank_[d] / total_rank * static_cast<double>(directories));
  }
  order_.reserve(std::accumulate(declarations.sorted.begin(), declarations.sorted.end(), std::size_t{0},
                                 [](std::size_t sum, const auto& list) { return sum + list.size(); }));
}

// Hand-written code first, then the best key; equal keys by path, name,
// line, then file.
bool Interleave::Worse::operator()(const Candidate& a, const Candidate& b) const {
  const std::vector<std::uint8_t>& hand_written = self->hand_written_;
  if (hand_written[a.file] != hand_written[b.file]) return hand_written[a.file] < hand_written[b.file];
  if (a.key != b.key) return a.key < b.key;
  const FileEntry& fa = self->files_[a.file];
  const FileEntry& fb = self->files_[b.file];
  if (fa.path != fb.path) return fa.path > fb.path;
  const std::vector<std::vector<std::uint32_t>>& sorted = self->declarations_.sorted;
  const SymbolEntry& sa = fa.symbols[sorted[a.file][a.position]];
  const SymbolEntry& sb = fb.symbols[sorted[b.file][b.position]];
  if (sa.name != sb.name) return sa.name > sb.name;
  if (sa.line != sb.line) return sa.line > sb.line;
  return a.file > b.file;
}

void Interleave::take(std::uint32_t file, std::uint32_t position) {
  const std::uint32_t s = declarations_.sorted[file][position];
  order_.push_back(SymbolRef{file, s});
  if (choice_ != nullptr) choice_->offer(files_, order_.back());
  next_[file] = position + 1;
  ++taken_from_file_[file];
  ++taken_from_directory_[directory_of_[file]];
  ++taken_under_name_[declarations_.name_index[file][s]];
}

int Interleave::tier(std::uint32_t file, std::uint32_t symbol) const {
  if (mentioned_ != nullptr && (*mentioned_)[declarations_.name_index[file][symbol]]) return 0;
  return files_[file].symbols[symbol].name.size() > kShortName ? 1 : 2;
}

// A file's candidate is keyed without its directory's discount, which all
// files of a directory share: taking from a directory then changes the key
// of the directory alone, not of each of its files.
double Interleave::file_key(std::uint32_t file, std::uint32_t position) const {
  const std::uint32_t s = declarations_.sorted[file][position];
  const std::uint32_t n = declarations_.name_index[file][s];
  const double key = declarations_.scores[file][s] / (1 + kFileDiscount * taken_from_file_[file]) /
                     (1 + kNameDiscount * taken_under_name_[n]);
  return taken_under_name_[n] == 0 ? key : key * declarations_.repeat_share[n];
}

// A declaration whose name the map already holds (from another file, or
// taken before) says little more: it waits behind the rest of its file's
// declarations of its tier, which are not held back by it. Moved to the end
// of its file's list, it comes up again once the declarations after it are
// taken.
double Interleave::head_key(std::uint32_t file, std::uint32_t position) {
  std::vector<std::uint32_t>& list = declarations_.sorted[file];
  while (taken_under_name_[declarations_.name_index[file][list[position]]] != 0 &&
         position + 1 + waiting_[file] < list.size() && tier(file, list[position]) == tier(file, list[position + 1])) {
    std::rotate(list.begin() + position, list.begin() + position + 1, list.end());
    ++waiting_[file];
  }
  return file_key(file, position);
}

double Interleave::directory_factor(std::uint32_t directory) const {
  return 1 / (1 + kDirectoryDiscount * taken_from_directory_[directory] / expected_part_[directory]);
}

void Interleave::take_rounds(const std::vector<std::uint32_t>& files, std::size_t at_most) {
  std::size_t taken = 0;
  for (bool more = true; more && taken < at_most;) {
    more = false;
    for (std::uint32_t f : files) {
      if (taken == at_most || next_[f] == declarations_.sorted[f].size()) continue;
      take(f, next_[f]);
      ++taken;
      more = true;
    }
  }
}

void Interleave::take_mentioned(std::size_t at_most) {
  const std::vector<std::vector<std::uint32_t>>& sorted = declarations_.sorted;
  std::vector<Candidate> mentioned;
  for (std::uint32_t f = 0; f < files_.size() && mentioned_ != nullptr; ++f) {
    if (!hand_written_[f]) continue;
    for (std::uint32_t position = next_[f]; position < sorted[f].size(); ++position) {
      const std::uint32_t s = sorted[f][position];
      if (!(*mentioned_)[declarations_.name_index[f][s]]) break;
      mentioned.push_back(Candidate{declarations_.scores[f][s], f, position});
    }
  }
  std::sort(mentioned.begin(), mentioned.end(), [&](const Candidate& a, const Candidate& b) {
    if (a.key != b.key) return a.key > b.key;
    if (a.file != b.file) return files_[a.file].path < files_[b.file].path;
    return a.position < b.position;
  });
  if (mentioned.size() > at_most) mentioned.resize(at_most);
  // Taken in each file's own order, so that what is left of a file is
  // still the rest of its list.
  std::sort(mentioned.begin(), mentioned.end(), [&](const Candidate& a, const Candidate& b) {
    if (a.key != b.key) return a.key > b.key;
    return a.position < b.position;
  });
  for (const Candidate& candidate : mentioned) {
    if (next_[candidate.file] == candidate.position) take(candidate.file, candidate.position);
  }
}

void Interleave::take_one_each(const std::vector<std::uint32_t>& files) {
  for (std::uint32_t f : files) {
    if (next_[f] < declarations_.sorted[f].size()) take(f, next_[f]);
  }
}

void Interleave::fill_queues() {
  if (!in_directory_.empty() || directory_names_.empty()) return;
  in_directory_.assign(directory_names_.size(), Queue(Worse{this}));
  for (std::uint32_t f = 0; f < files_.size(); ++f) {
    if (next_[f] < declarations_.sorted[f].size()) {
      in_directory_[directory_of_[f]].push(Candidate{head_key(f, next_[f]), f, next_[f]});
    }
  }
}

// Keys only fall as declarations are taken, so a stored key bounds the
// fresh one: the first candidate found fresh on top of a directory's queue
// is its best. (A declaration moved to its list's end hands its place to
// one of the same tier, which scores no more.)
void Interleave::refresh(Queue& queue) {
  for (;;) {
    Candidate top = queue.top();
    const double fresh = head_key(top.file, top.position);
    if (fresh == top.key) return;
    queue.pop();
    top.key = fresh;
    queue.push(top);
  }
}

void Interleave::take_top(std::uint32_t directory) {
  Queue& queue = in_directory_[directory];
  const Candidate top = queue.top();
  queue.pop();
  take(top.file, top.position);
  if (top.position + 1 < declarations_.sorted[top.file].size()) {
    queue.push(Candidate{head_key(top.file, top.position + 1), top.file, top.position + 1});
  }
}

// Breadth first: every top-level directory that holds code written by hand
// (the kHeadDirectories of highest rank, where there are more) gives its
// best declaration before any gives a second, the directories taken by the
// rank of their files together, so that a map with room for them shows the
// whole tree and not only its largest parts.
void Interleave::take_directory_heads() {
  fill_queues();
  const std::size_t directories = in_directory_.size();
  std::vector<std::uint32_t> by_rank(directories);
  std::iota(by_rank.begin(), by_rank.end(), 0);
  std::sort(by_rank.begin(), by_rank.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (directory_rank_[a] != directory_rank_[b]) return directory_rank_[a] > directory_rank_[b];
    return directory_names_[a] < directory_names_[b];
  });
  // A directory's first is never a name of one or two characters while it
  // holds a longer one: such a head means its file has no longer name left.
  std::vector<Candidate> short_heads;
  std::size_t heads = 0;
  for (std::uint32_t d : by_rank) {
    if (heads == kHeadDirectories) break;
    Queue& queue = in_directory_[d];
    while (!queue.empty()) {
      refresh(queue);
      const Candidate top = queue.top();
      if (files_[top.file].symbols[declarations_.sorted[top.file][top.position]].name.size() > kShortName) break;
      short_heads.push_back(top);
      queue.pop();
    }
    if (queue.empty() && !short_heads.empty()) {
      queue.push(short_heads.front());
      short_heads.erase(short_heads.begin());
    }
    if (!queue.empty() && hand_written_[queue.top().file]) {
      take_top(d);
      ++heads;
    }
    for (const Candidate& head : short_heads) queue.push(head);
    short_heads.clear();
  }
}

// One candidate per directory, its best with the directory's discount; the
// best of those is taken when it is still what its directory offers.
void Interleave::take_rest() {
  fill_queues();
  Queue best_of_directories(Worse{this});
  const auto offer_directory = [&](std::uint32_t d) {
    if (in_directory_[d].empty()) return;
    Candidate best = in_directory_[d].top();
    best.key *= directory_factor(d);
    best_of_directories.push(best);
  };
  for (std::uint32_t d = 0; d < in_directory_.size(); ++d) offer_directory(d);
  // Whatever comes after a full map is passed over by the packing.
  while (!best_of_directories.empty() && (choice_ == nullptr || !choice_->full(files_))) {
    const Candidate offered = best_of_directories.top();
    best_of_directories.pop();
    const std::uint32_t d = directory_of_[offered.file];
    refresh(in_directory_[d]);
    const Candidate top = in_directory_[d].top();
    if (top.file != offered.file || top.position != offered.position ||
        top.key * directory_factor(d) != offered.key) {
      offer_directory(d);
      continue;
    }
    take_top(d);
    offer_directory(d);
  }
}

}  // namespace brevlo
