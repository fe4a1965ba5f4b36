#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brevlo {

// The number of CPUs this process may run on: the CPUs of its affinity mask,
// lowered to the CPU quota of its cgroups where one is set (rounded up, as a
// quota of 1.5 CPUs keeps two threads busy part of the time). At least 1.
unsigned available_cpus();

// The CPUs a cgroup v2 `cpu.max` text allows: "150000 100000" gives 2,
// "max 100000" none. None as well for a text that does not parse.
std::optional<unsigned> cpu_max_limit(std::string_view text);

// The same for cgroup v1's `cpu.cfs_quota_us` and `cpu.cfs_period_us` texts;
// a quota of -1 means none.
std::optional<unsigned> cfs_quota_limit(std::string_view quota, std::string_view period);

// A directory holding this process's CPU quota files.
struct CpuCgroup {
  std::string directory;  // the process's own cgroup
  std::string mount;      // the hierarchy's mount point; parents up to it count too
  bool unified = false;   // cgroup v2 (`cpu.max`) rather than v1
};

// The CPU-controller cgroups of a process, from the texts of its
// /proc/self/cgroup and /proc/self/mountinfo.
std::vector<CpuCgroup> cpu_cgroups(std::string_view cgroup_text, std::string_view mountinfo_text);

}  // namespace brevlo
