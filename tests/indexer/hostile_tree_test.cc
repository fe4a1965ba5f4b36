// Trees built to break a walker or a parser: every entry that is not a
// readable regular file is passed over, nothing blocks, and everything else is
// still indexed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "indexer/build_context_map.h"
#include "discovery/collect_files.h"
#include "indexer/index_files.h"
#include "support/temp_tree.h"

namespace brevlo {
namespace {

constexpr std::uint64_t kHugeBudget = std::uint64_t{1} << 62;

// The symbol names of every file entry, by path.
std::map<std::string, std::vector<std::string>> names_by_path(const ContextMap& map) {
  std::map<std::string, std::vector<std::string>> result;
  for (const FileEntry& file : map.files) {
    auto& names = result[file.path];
    for (const SymbolEntry& symbol : file.symbols) names.push_back(symbol.name);
  }
  return result;
}

void make_socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);
}

TEST(HostileTree, SpecialEntriesAndStrangeNamesArePassedOverOrKept) {
  testing::TempTree tree;
  tree.write("good.ts", "function good() {}\n");
  tree.symlink(".", "loop");
  tree.symlink("../a", "a/up");
  tree.symlink("/", "system_root");
  tree.symlink("good.ts", "link.ts");
  tree.fifo("pipe.ts");
  make_socket(tree.path("sock.ts"));
  tree.write("new\nline.ts", "function newline() {}\n");
  tree.write("back\\slash.ts", "function backslash() {}\n");
  tree.write("bad\xff.ts", "function invalid_name() {}\n");
  tree.write("-dash.ts", "function dash() {}\n");
  const char binary[] = "\x7f" "ELF\0\x01\xfe\xff function hidden() {}";
  tree.write("binary.ts", std::string(binary, sizeof binary - 1));

  const Result<FittedMap> fitted = build_context_map(tree.root(), kHugeBudget);
  ASSERT_TRUE(fitted.ok()) << fitted.error().message;
  const std::map<std::string, std::vector<std::string>> want = {
      {"-dash.ts", {"dash"}},
      {"back/slash.ts", {"backslash"}},
      {"bad\xef\xbf\xbd.ts", {"invalid_name"}},
      {"good.ts", {"good"}},
      {"new\nline.ts", {"newline"}},
  };
  EXPECT_EQ(names_by_path(fitted->map), want);
  // Six regular files: the five above, binary.ts (not UTF-8, so no
  // symbols) and nothing else: links, the FIFO and the socket are not files.
  EXPECT_EQ(fitted->stats.scanned_files, 6u);
}

TEST(HostileTree, PathologicalSourcesStillIndexTheirNeighbours) {
  testing::TempTree tree;
  // 10^5 nested brackets, then a declaration the parser must still find.
  tree.write("nested.ts", "const deep = " + std::string(100000, '[') + std::string(100000, ']') +
                              ";\nfunction after_nesting() {}\n");
  // A 5 MB minified file on one line.
  std::string minified;
  for (int i = 0; minified.size() < 5'000'000; ++i) minified += "function f" + std::to_string(i) + "(a){return a};";
  tree.write("bundle.min.js", minified);
  // An ignore file of 10^5 patterns, every one full of stars.
  std::string patterns;
  for (int i = 0; i < 100000; ++i) patterns += "**/*a*b*c*" + std::to_string(i) + "*/**\n";
  patterns += "ignored.ts\n";
  tree.write(".ignore", patterns);
  tree.write("ignored.ts", "function ignored() {}\n");
  tree.write("kept.py", "def kept():\n    pass\n");

  const Result<FittedMap> fitted = build_context_map(tree.root(), kHugeBudget);
  ASSERT_TRUE(fitted.ok()) << fitted.error().message;
  const auto files = names_by_path(fitted->map);
  EXPECT_EQ(files.count("ignored.ts"), 0u);
  EXPECT_EQ(files.at("kept.py"), std::vector<std::string>{"kept"});
  ASSERT_EQ(files.count("nested.ts"), 1u);
  EXPECT_EQ(files.at("nested.ts").back(), "after_nesting");
  ASSERT_EQ(files.count("bundle.min.js"), 1u);
  EXPECT_GT(files.at("bundle.min.js").size(), 100000u);
  EXPECT_EQ(fitted->stats.scanned_files, 4u);
}

TEST(HostileTree, A200MegabyteSourceFile) {
  testing::TempTree tree;
  std::string source = "function before() {}\n// ";
  source.append(200'000'000, 'x');
  source += "\nfunction after() {}\n";
  tree.write("huge.ts", source);
  source.clear();
  source.shrink_to_fit();

  const Result<FittedMap> fitted = build_context_map(tree.root(), kHugeBudget);
  ASSERT_TRUE(fitted.ok());
  EXPECT_EQ(names_by_path(fitted->map).at("huge.ts"), (std::vector<std::string>{"before", "after"}));
}

// Sparse files that report a terabyte, as a source and as an ignore file:
// each is passed over as unreadable once it holds more than the machine can
// hold, and the rest of the tree is mapped; with a limit they cost one step
// past it.
TEST(HostileTree, SparseFilesOfATerabyte) {
  testing::TempTree tree;
  tree.write("kept.ts", "function kept() {}\n");
  tree.write("sub/also.py", "def also():\n    pass\n");
  for (const char* name : {"huge.ts", "sub/.gitignore"}) {
    const int fd = ::open(tree.path(name).c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
    ::close(fd);
  }
  for (std::uint64_t largest : {std::numeric_limits<std::uint64_t>::max(), std::uint64_t{1} << 20}) {
    SCOPED_TRACE(largest);
    IndexOptions options;
    options.largest_file_bytes = largest;
    const Result<FittedMap> fitted = build_context_map(tree.root(), kHugeBudget, RankingRequest{}, options);
    ASSERT_TRUE(fitted.ok());
    const auto files = names_by_path(fitted->map);
    EXPECT_EQ(files.at("kept.ts"), std::vector<std::string>{"kept"});
    EXPECT_EQ(files.at("sub/also.py"), std::vector<std::string>{"also"});
    EXPECT_EQ(files.count("huge.ts"), 0u);
  }
}

// A limit passes over the files past it, and only those.
TEST(HostileTree, FilesPastTheLimitArePassedOver) {
  testing::TempTree tree;
  std::string large = "function large() {}\n//";
  large.append(std::size_t{1} << 20, 'x');
  tree.write("large.ts", large);
  tree.write("small.ts", "function small() {}\n");
  IndexOptions options;
  options.largest_file_bytes = std::uint64_t{1} << 20;
  const Result<FittedMap> limited = build_context_map(tree.root(), kHugeBudget, RankingRequest{}, options);
  ASSERT_TRUE(limited.ok());
  EXPECT_EQ(names_by_path(limited->map), (std::map<std::string, std::vector<std::string>>{{"small.ts", {"small"}}}));
  const Result<FittedMap> whole = build_context_map(tree.root(), kHugeBudget);
  ASSERT_TRUE(whole.ok());
  EXPECT_EQ(names_by_path(whole->map).count("large.ts"), 1u);
}

TEST(HostileTree, AHundredThousandFilesInOneDirectory) {
  testing::TempTree tree;
  const int dir = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  for (int i = 0; i < 100000; ++i) {
    const int fd = ::openat(dir, (std::to_string(i) + ".txt").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  ::close(dir);
  tree.write("main.rs", "fn main() {}\n");

  const Result<FittedMap> fitted = build_context_map(tree.root(), 32000);
  ASSERT_TRUE(fitted.ok());
  EXPECT_EQ(fitted->stats.scanned_files, 100001u);
  EXPECT_EQ(fitted->stats.indexed_files, 1u);
}

TEST(HostileTree, FilesBelowPathMaxAreFoundAndRead) {
  testing::TempTree tree;
  tree.write("top.py", "def top():\n    pass\n");
  const std::string name(250, 'd');
  std::string relative;
  int fd = ::open(tree.root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  while (relative.size() <= PATH_MAX + 1000) {
    ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
    const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(next, 0);
    fd = next;
    relative += name + "/";
  }
  const int file = ::openat(fd, "deep.py", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  const std::string source = "def deep():\n    pass\n";
  ASSERT_EQ(::write(file, source.data(), source.size()), static_cast<ssize_t>(source.size()));
  ::close(file);
  ::close(fd);

  const Result<FittedMap> fitted = build_context_map(tree.root(), kHugeBudget);
  ASSERT_TRUE(fitted.ok());
  const auto files = names_by_path(fitted->map);
  EXPECT_EQ(fitted->stats.scanned_files, 2u);
  EXPECT_EQ(files.at("top.py"), std::vector<std::string>{"top"});
  EXPECT_EQ(files.at(relative + "deep.py"), std::vector<std::string>{"deep"});

  // The temporary tree's own cleanup cannot reach that deep; rm can.
  EXPECT_EQ(std::system(("rm -rf '" + tree.path(name) + "'").c_str()), 0);
}

TEST(HostileTree, FilesThatVanishOrChangeKindAfterTheWalkArePassedOver) {
  testing::TempTree tree;
  tree.write("stays.ts", "function stays() {}\n");
  tree.write("deleted.ts", "function deleted() {}\n");
  tree.write("now_fifo.ts", "function fifo() {}\n");
  tree.write("now_dir.ts", "function dir() {}\n");
  const std::vector<WalkedFile> paths = collect_files(tree.root(), GitUserEnvironment{});
  ASSERT_EQ(paths.size(), 4u);

  ASSERT_EQ(::unlink(tree.path("deleted.ts").c_str()), 0);
  ASSERT_EQ(::unlink(tree.path("now_fifo.ts").c_str()), 0);
  tree.fifo("now_fifo.ts");
  ASSERT_EQ(::unlink(tree.path("now_dir.ts").c_str()), 0);
  tree.write("now_dir.ts/inside.ts", "function inside() {}\n");

  const std::vector<FileEntry> files = index_files(tree.root(), paths).files;
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].path, "stays.ts");
}

// Permission bits do not stop root, so the check runs in a child that has
// given up its privileges.
void index_as_unprivileged_user(const std::string& root) {
  if (::geteuid() == 0 && ::setuid(65534) != 0) std::exit(3);
  const Result<FittedMap> fitted = build_context_map(root, kHugeBudget);
  if (!fitted.ok()) std::exit(4);
  const auto files = names_by_path(fitted->map);
  // Scanned: open.ts, the unreadable locked.ts, and noexec/inside.ts, whose
  // name the directory listing gives although the file cannot be opened.
  const bool expected = files.size() == 1 && files.count("open.ts") == 1 && fitted->stats.scanned_files == 3;
  if (!expected) {
    std::fprintf(stderr, "scanned %llu, files:", static_cast<unsigned long long>(fitted->stats.scanned_files));
    for (const auto& [path, names] : files) std::fprintf(stderr, " %s", path.c_str());
  }
  std::exit(expected ? 0 : 5);
}

TEST(HostileTree, UnreadableFilesAndDirectoriesArePassedOver) {
  testing::TempTree tree;
  tree.write("open.ts", "function open() {}\n");
  tree.write("locked.ts", "function locked() {}\n");
  tree.write("closed/inside.ts", "function inside() {}\n");
  tree.write("noexec/inside.ts", "function inside() {}\n");
  ASSERT_EQ(::chmod(tree.path("locked.ts").c_str(), 0), 0);
  ASSERT_EQ(::chmod(tree.path("closed").c_str(), 0), 0);
  ASSERT_EQ(::chmod(tree.path("noexec").c_str(), 0644), 0);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(index_as_unprivileged_user(tree.root()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace brevlo
