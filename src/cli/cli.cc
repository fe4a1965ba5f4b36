#include "cli/cli.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "cache/disk_cache.h"
#include "cache/history_cache.h"
#include "cli/colour.h"
#include "cli/command_line.h"
#include "cli/map_command.h"
#include "cli/settings.h"
#include "cli/standard_output.h"
#include "cli/terminal_progress.h"
#include "common/output.h"
#include "languages/tree_sitter_memory.h"
#include "mcp/server.h"

namespace brevlo {
namespace {

constexpr int kFailureStatus = 1;
constexpr int kUsageStatus = 2;

// A closed standard descriptor would be taken by the next file the program
// opens, and output meant for the stream would land in that file. Each one
// found closed is opened on the null device instead.
void open_closed_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0 || null_fd == fd) continue;
    ::dup2(null_fd, fd);
    ::close(null_fd);
  }
}

// The failure line of a command, with the outermost message only.
int fail(std::string_view prefix, const Error& error) {
  (void)write_all(STDERR_FILENO, std::string(prefix) + error.message + "\n");
  return kFailureStatus;
}

// Output that could not be written: a reader that went away has nobody left
// to tell, any other failure is reported.
int fail_output(const Error& error) {
  if (reader_went_away(error)) return kFailureStatus;
  return fail("brevlo: ", error);
}

// The cache on disk that the settings ask for, or null. A folder that cannot
// be used costs one line on standard error when BREVLO_CACHE_DIR named it, or
// wherever it is when it or its database is not the user's own (someone
// else could plant what it serves); the run goes on without a cache either
// way.
std::unique_ptr<DiskCache> open_disk_cache(const DiskCacheSetting& setting) {
  if (setting.folder.empty()) return nullptr;
  Result<std::unique_ptr<DiskCache>> cache = DiskCache::open(setting.folder, setting.capacity_bytes);
  if (cache) return std::move(*cache);
  if (setting.named || cache.error().kind == ErrorKind::Refused) {
    (void)write_all(STDERR_FILENO, "brevlo: cache folder '" + setting.folder + "' cannot be used: " +
                                       cache.error().message + "; going on without it\n");
  }
  return nullptr;
}

}  // namespace

int brevlo_main(int argc, char** argv) {
  // A write into a closed pipe then fails with EPIPE like any other write
  // instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  open_closed_standard_descriptors();
  serve_large_tree_sitter_blocks();

  const std::vector<std::string> args(argv, argv + argc);
  const ColourEnvironment environment = read_colour_environment();
  const ParserStyling styling{
      .on_stdout = parser_styling_wanted(environment, ::isatty(STDOUT_FILENO) == 1),
      .on_stderr = parser_styling_wanted(environment, ::isatty(STDERR_FILENO) == 1),
  };

  std::variant<Cli, CommandLineExit> parsed = parse_command_line(args, styling);
  if (const auto* exit = std::get_if<CommandLineExit>(&parsed)) {
    if (exit->fd == STDOUT_FILENO) {
      if (Status written = write_standard_output(exit->text); !written) return fail_output(written.error());
    } else {
      (void)write_all(STDERR_FILENO, exit->text);
    }
    return exit->status;
  }

  // Read once, before anything is indexed or read from the server's input;
  // the options of `map` win over the variables they stand for.
  const CliCommand& command = std::get<Cli>(parsed).command;
  const auto* map = std::get_if<Map>(&command);
  Result<Settings> settings = read_process_settings(map != nullptr ? map->options : SettingOptions{});
  if (!settings) {
    (void)fail("brevlo: ", settings.error());
    return kUsageStatus;
  }

  std::unique_ptr<DiskCache> disk_cache = open_disk_cache(settings->disk_cache);
  settings->index.cache = disk_cache.get();
  // Histories are kept beside the extraction cache, when it is on.
  HistoryCache histories(disk_cache ? settings->disk_cache.folder : std::string());
  settings->index.history = &histories;
  if (map != nullptr) {
    const bool progress = terminal_progress_wanted(environment.term, ::isatty(STDERR_FILENO) == 1);
    const bool colour = report_colour_wanted(environment, ::isatty(STDOUT_FILENO) == 1);
    if (Status done = run_map(map->path, map->json, map->budget, map_ranking(*settings), settings->index, progress,
                              settings->languages.value_or(LanguageSelection::first_languages()), colour,
                              settings->format.value_or(MapFormat::Json));
        !done) {
      if (done.error().kind == ErrorKind::Refused) {
        (void)fail("brevlo: ", done.error());
        return kUsageStatus;
      }
      return fail_output(done.error());
    }
    return 0;
  }
  // The server's lookups go through its tiers, the disk's last.
  settings->index.cache = nullptr;
  const ServerOptions server{.index = settings->index,
                             .ranking = settings->ranking,
                             .cache_bytes = settings->cache_bytes,
                             .languages = settings->languages,
                             .disk_cache = disk_cache.get(),
                             .watch = settings->watch,
                             .largest_file_bytes = settings->largest_file_bytes,
                             .history = settings->history,
                             .format = settings->format};
  if (Status served = run_mcp_server(server); !served) return fail("MCP server error: ", served.error());
  return 0;
}

}  // namespace brevlo
