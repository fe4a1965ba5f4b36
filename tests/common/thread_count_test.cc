/*
 * Checks how CPU limits are read from cgroup texts and how cgroup paths are joined to mount
 * points, with the texts given as literals so that the results don't depend on the machine. Only
 * the last test asks the running system. In the tables std::nullopt stands for no limit, which is
 * also the answer to text that can't be parsed.
 */
#include "common/thread_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <string>
#include <vector>

namespace brevlo {
namespace {

// The text is a quota and a period, and the limit is their quotient rounded up: 150000 / 100000
// gives 2, and 1000 / 1000000 still gives 1. The form is strict. A third field, a second space
// between the numbers, an exponent, a zero on either side or a number too large for 64 bits yields
// no limit rather than a guess.
TEST(ThreadCount, CpuMaxText) {
  struct Row {
    std::string text;
    std::optional<unsigned> cpus;
  };
  for (const Row& row : std::vector<Row>{
           {"max 100000\n", std::nullopt},
           {"200000 100000\n", 2},
           {"150000 100000\n", 2},  // a part of a CPU keeps a thread busy part of the time
           {"50000 100000", 1},
           {"100001 100000", 2},
           {"1000 1000000\n", 1},
           {"800000 100000\n200000 100000\n", 8},  // the first line only
           {"", std::nullopt},
           {"max", std::nullopt},
           {"0 100000", std::nullopt},
           {"-1 100000", std::nullopt},
           {"100000 0", std::nullopt},
           {"100000 100000 1", std::nullopt},
           {"1e5 100000", std::nullopt},
           {"100000  100000", std::nullopt},
           {"99999999999999999999 1", std::nullopt},
       }) {
    EXPECT_EQ(cpu_max_limit(row.text), row.cpus) << "'" << row.text << "'";
  }
}

// Here quota and period come as two separate texts, with the same rounding up: 250000 / 100000 is
// 2.5 and gives 3. A quota of -1 means no limit, and an empty or zero period gives none either.
TEST(ThreadCount, CfsQuotaTexts) {
  struct Row {
    std::string quota;
    std::string period;
    std::optional<unsigned> cpus;
  };
  for (const Row& row : std::vector<Row>{
           {"-1\n", "100000\n", std::nullopt},
           {"400000\n", "100000\n", 4},
           {"250000\n", "100000\n", 3},
           {"1\n", "100000\n", 1},
           {"x\n", "100000\n", std::nullopt},
           {"100000\n", "\n", std::nullopt},
           {"100000\n", "0\n", std::nullopt},
       }) {
    EXPECT_EQ(cfs_quota_limit(row.quota, row.period), row.cpus) << "'" << row.quota << "' '" << row.period << "'";
  }
}

// Turns the list into one line per cgroup, so a single string comparison covers the version, both
// paths, the order and the number of entries. An empty list becomes an empty string.
std::string describe(const std::vector<CpuCgroup>& cgroups) {
  std::string text;
  for (const CpuCgroup& cgroup : cgroups) {
    text += (cgroup.unified ? "v2 " : "v1 ") + cgroup.directory + " under " + cgroup.mount + "\n";
  }
  return text;
}

TEST(ThreadCount, CgroupDirectories) {
  // Only the cpu and cgroup2 mounts may match; the tmpfs and cpuset lines are there to be passed
  // over.
  const std::string v1_mounts =
      "32 23 0:29 / /sys/fs/cgroup rw,relatime - tmpfs tmpfs rw,mode=755\n"
      "33 32 0:30 / /sys/fs/cgroup/cpu,cpuacct rw,relatime - cgroup cgroup rw,cpu,cpuacct\n"
      "35 32 0:32 / /sys/fs/cgroup/cpuset rw,relatime - cgroup cgroup rw,cpuset\n"
      "42 32 0:39 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
  // The optional field "shared:4" shifts what follows it, so the file system type has to be found
  // from the lone dash and not by counting fields.
  const std::string v2_mount = "30 24 0:26 / /sys/fs/cgroup rw,nosuid shared:4 - cgroup2 cgroup2 rw,nsdelegate\n";
  struct Row {
    std::string name;
    std::string cgroup;
    std::string mountinfo;
    std::string expected;
  };
  // The mounted part is taken off the cgroup's path and the rest is appended to the mount point:
  // /kubepods/pod1/c2 under a mount of /kubepods/pod1 leaves /c2, hence /sys/fs/cgroup/c2. A path
  // outside the mounted part falls back to the mount point itself. The prefix must end at a slash,
  // or /kubepods2/x would pass for a child of /kubepods.
  for (const Row& row : std::vector<Row>{
           {"v2 only", "0::/user.slice/app.scope\n", v2_mount,
            "v2 /sys/fs/cgroup/user.slice/app.scope under /sys/fs/cgroup\n"},
           {"v2 at its root", "0::/\n", v2_mount, "v2 /sys/fs/cgroup under /sys/fs/cgroup\n"},
           {"v1 with cpu and cpuacct mounted together",
            "12:cpuset:/\n4:cpu,cpuacct:/docker/abc\n0::/docker/abc\n", v1_mounts,
            "v1 /sys/fs/cgroup/cpu,cpuacct/docker/abc under /sys/fs/cgroup/cpu,cpuacct\n"
            "v2 /sys/fs/cgroup/unified/docker/abc under /sys/fs/cgroup/unified\n"},
           {"a mount of a part of the hierarchy",
            "0::/kubepods/pod1/c2\n",
            "30 24 0:26 /kubepods/pod1 /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n",
            "v2 /sys/fs/cgroup/c2 under /sys/fs/cgroup\n"},
           {"a path outside the mounted part", "0::/other\n",
            "30 24 0:26 /kubepods /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "v2 /sys/fs/cgroup under /sys/fs/cgroup\n"},
           {"a name that merely starts like the mounted part", "0::/kubepods2/x\n",
            "30 24 0:26 /kubepods /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n", "v2 /sys/fs/cgroup under /sys/fs/cgroup\n"},
           {"escaped mount point", "0::/a\n", "30 24 0:26 / /mnt/cg\\040roups rw - cgroup2 cgroup2 rw\n",
            "v2 /mnt/cg roups/a under /mnt/cg roups\n"},
           {"no cpu controller mounted", "3:cpuset:/\n1:cpu:/x\n",
            "35 32 0:32 / /sys/fs/cgroup/cpuset rw - cgroup cgroup rw,cpuset\n", ""},
           {"a controller named like cpu", "1:cpuacct:/x\n",
            "34 32 0:31 / /sys/fs/cgroup/cpuacct rw - cgroup cgroup rw,cpuacct\n", ""},
           {"garbage", "nonsense\n::\n0::relative\n", "a b c\n - \n", ""},
           {"nothing", "", "", ""},
       }) {
    EXPECT_EQ(describe(cpu_cgroups(row.cgroup, row.mountinfo)), row.expected) << row.name;
  }
}

TEST(ThreadCount, AvailableCpusStayWithinTheAffinityMask) {
  cpu_set_t set;
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  const unsigned cpus = available_cpus();
  EXPECT_GE(cpus, 1u);
  // The mask is an upper bound and not the expected value, because a cgroup quota may allow fewer
  // CPUs.
  EXPECT_LE(cpus, static_cast<unsigned>(CPU_COUNT(&set)));
}

}  // namespace
}  // namespace brevlo
