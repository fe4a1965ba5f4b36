#include "common/thread_count.h"

#include <fcntl.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <thread>

#include "common/file_reading.h"
#include "common/paths.h"

namespace brevlo {

namespace {

std::optional<std::int64_t> parse_integer(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::optional<unsigned> quota_cpus(std::int64_t quota, std::int64_t period) {
  if (quota <= 0 || period <= 0) return std::nullopt;
  std::int64_t cpus = quota / period + (quota % period != 0 ? 1 : 0);
  return static_cast<unsigned>(std::min<std::int64_t>(cpus, 1 << 20));
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// A mountinfo path field, whose space, tab, newline and backslash come as
// three-digit octal escapes.
std::string unescape_mount_path(std::string_view field) {
  std::string path;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] == '\\' && i + 3 < field.size()) {
      int value = 0;
      bool octal = true;
      for (std::size_t k = 1; k <= 3; ++k) {
        char c = field[i + k];
        octal = octal && c >= '0' && c <= '7';
        value = value * 8 + (c - '0');
      }
      if (octal) {
        path += static_cast<char>(value);
        i += 3;
        continue;
      }
    }
    path += field[i];
  }
  return path;
}

struct CgroupMount {
  std::string root;  // of the hierarchy, as mounted
  std::string mount_point;
};

// `path` (a cgroup path of /proc/self/cgroup) under the mount of its
// hierarchy. A path outside the mounted root (a cgroup namespace boundary)
// is the mount point itself.
std::string cgroup_directory(const CgroupMount& mount, std::string_view path) {
  std::string_view root = mount.root == "/" ? std::string_view() : std::string_view(mount.root);
  if (!is_at_or_below(root, path)) return mount.mount_point;
  path.remove_prefix(root.size());
  std::string directory = mount.mount_point;
  if (path != "/") directory += path;
  return directory;
}

// The lowest quota of `cgroup` and its parents up to the mount point.
std::optional<unsigned> cgroup_limit(const CpuCgroup& cgroup) {
  std::optional<unsigned> lowest;
  std::string directory = cgroup.directory;
  for (;;) {
    std::optional<unsigned> limit;
    if (cgroup.unified) {
      if (std::optional<std::string> text = read_text_file(directory + "/cpu.max")) limit = cpu_max_limit(*text);
    } else {
      std::optional<std::string> quota = read_text_file(directory + "/cpu.cfs_quota_us");
      std::optional<std::string> period = read_text_file(directory + "/cpu.cfs_period_us");
      if (quota && period) limit = cfs_quota_limit(*quota, *period);
    }
    if (limit && (!lowest || *limit < *lowest)) lowest = limit;
    if (directory.size() <= cgroup.mount.size()) return lowest;
    directory.resize(directory.rfind('/'));
  }
}

}  // namespace

std::optional<unsigned> cpu_max_limit(std::string_view text) {
  std::vector<std::string_view> fields = split(text.substr(0, text.find('\n')), ' ');
  if (fields.size() != 2 || fields[0] == "max") return std::nullopt;
  std::optional<std::int64_t> quota = parse_integer(fields[0]);
  std::optional<std::int64_t> period = parse_integer(fields[1]);
  if (!quota || !period) return std::nullopt;
  return quota_cpus(*quota, *period);
}

std::optional<unsigned> cfs_quota_limit(std::string_view quota, std::string_view period) {
  std::optional<std::int64_t> quota_us = parse_integer(quota);
  std::optional<std::int64_t> period_us = parse_integer(period);
  if (!quota_us || !period_us) return std::nullopt;
  return quota_cpus(*quota_us, *period_us);
}

std::vector<CpuCgroup> cpu_cgroups(std::string_view cgroup_text, std::string_view mountinfo_text) {
  std::optional<CgroupMount> unified_mount;
  std::optional<CgroupMount> cpu_mount;
  for (std::string_view line : split(mountinfo_text, '\n')) {
    std::vector<std::string_view> fields = split(line, ' ');
    auto dash = std::find(fields.begin(), fields.end(), "-");
    if (fields.size() < 6 || dash == fields.end() || fields.end() - dash < 4) continue;
    std::string_view type = dash[1];
    CgroupMount mount{unescape_mount_path(fields[3]), unescape_mount_path(fields[4])};
    if (type == "cgroup2") {
      if (!unified_mount) unified_mount = mount;
    } else if (type == "cgroup") {
      std::vector<std::string_view> options = split(dash[3], ',');
      if (!cpu_mount && std::find(options.begin(), options.end(), "cpu") != options.end()) cpu_mount = mount;
    }
  }

  std::vector<CpuCgroup> cgroups;
  for (std::string_view line : split(cgroup_text, '\n')) {
    // hierarchy-id:controller-list:path; the path may itself hold colons.
    std::size_t first = line.find(':');
    std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string_view path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') continue;
    if (line.substr(0, first) == "0" && controllers.empty()) {
      if (unified_mount) {
        cgroups.push_back(CpuCgroup{cgroup_directory(*unified_mount, path), unified_mount->mount_point, true});
      }
      continue;
    }
    std::vector<std::string_view> names = split(controllers, ',');
    if (cpu_mount && std::find(names.begin(), names.end(), "cpu") != names.end()) {
      cgroups.push_back(CpuCgroup{cgroup_directory(*cpu_mount, path), cpu_mount->mount_point, false});
    }
  }
  return cgroups;
}

unsigned available_cpus() {
  unsigned cpus = 0;
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<unsigned>(CPU_COUNT(&set));
  // A mask wider than cpu_set_t (over 1024 CPUs) fails above.
  if (cpus == 0) cpus = std::max(1u, std::thread::hardware_concurrency());

  std::optional<std::string> cgroup_text = read_text_file("/proc/self/cgroup");
  std::optional<std::string> mountinfo_text = read_text_file("/proc/self/mountinfo");
  if (cgroup_text && mountinfo_text) {
    for (const CpuCgroup& cgroup : cpu_cgroups(*cgroup_text, *mountinfo_text)) {
      std::optional<unsigned> limit = cgroup_limit(cgroup);
      if (limit && *limit < cpus) cpus = std::max(1u, *limit);
    }
  }
  return cpus;
}

}  // namespace brevlo
