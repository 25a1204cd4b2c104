/*
 * Checks the available-memory figure against small fake trees of meminfo and cgroup files, then
 * once against the real machine. Each table entry lists the files to write and the bytes expected,
 * and one loop builds the tree in a temporary directory and points the query at it. A file that an
 * entry leaves out does not exist, which is how unknown figures and absent limits are produced.
 */
#include "src/util/system_info.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

// MemAvailable of 8 GiB.
const std::string kMeminfo = "MemTotal:       16777216 kB\nMemFree:         1048576 kB\nMemAvailable:    8388608 kB\n";

// Formats a figure as a one-line file. The reader takes the first line without its newline and
// requires all of it to be digits.
std::string bytes(std::uint64_t value) {
  return std::to_string(value) + "\n";
}

TEST(AvailableMemory, IsTheLeastOfMemAvailableAndWhatTheCgroupLimitsLeave) {
  struct Case {
    std::string name;
    // Files below the fake root: "meminfo", "cgroup" (the process's
    // cgroups) and "fs/..." (the cgroup mounts).
    std::map<std::string, std::string> files;
    // In bytes. 0 has two causes: a cgroup at or over its limit, or no figure known at all.
    std::uint64_t expected;
  };
  // Id 0 with an empty controller list marks the v2 entry. For this path the limits of ci/job, ci
  // and the mount's root are all consulted.
  const std::string v2 = "0::/ci/job\n";
  // Only the line whose controller list contains "memory" counts; the other two must be skipped.
  // The final newline lets a case append a v2 line.
  const std::string v1 = "5:cpu,cpuacct:/\n4:memory:/ci/job\n1:name=systemd:/\n";
  // The expected values follow from limit less usage, then the minimum with MemAvailable. For the
  // parent's limit, job says "max" and adds nothing, while ci leaves 1024 - 900 = 124 MiB, which
  // is below 8 GiB. The v1 figure 9223372036854771712 is above 2^62 and so counts as no limit.
  // With v1 and v2 both, the v2 folder holds no memory.max, so v1 alone decides: 4 - 1 = 3 GiB.
  const Case cases[] = {
      {"no cgroups", {{"meminfo", kMeminfo}}, 8 * kGiB},
      {"v2 limit",
       {{"meminfo", kMeminfo},
        {"cgroup", v2},
        {"fs/cgroup.controllers", "memory\n"},
        {"fs/ci/job/memory.max", bytes(2 * kGiB)},
        {"fs/ci/job/memory.current", bytes(512 * kMiB)}},
       1536 * kMiB},
      {"v2 without a limit",
       {{"meminfo", kMeminfo},
        {"cgroup", v2},
        {"fs/cgroup.controllers", "memory\n"},
        {"fs/ci/job/memory.max", "max\n"},
        {"fs/ci/job/memory.current", bytes(512 * kMiB)}},
       8 * kGiB},
      {"v2 limit above MemAvailable",
       {{"meminfo", kMeminfo},
        {"cgroup", v2},
        {"fs/cgroup.controllers", "memory\n"},
        {"fs/ci/job/memory.max", bytes(64 * kGiB)},
        {"fs/ci/job/memory.current", bytes(kGiB)}},
       8 * kGiB},
      {"v2 limit of a parent",
       {{"meminfo", kMeminfo},
        {"cgroup", v2},
        {"fs/cgroup.controllers", "memory\n"},
        {"fs/ci/memory.max", bytes(kGiB)},
        {"fs/ci/memory.current", bytes(900 * kMiB)},
        {"fs/ci/job/memory.max", "max\n"},
        {"fs/ci/job/memory.current", bytes(800 * kMiB)}},
       124 * kMiB},
      {"v2 usage over the limit",
       {{"meminfo", kMeminfo},
        {"cgroup", v2},
        {"fs/cgroup.controllers", "memory\n"},
        {"fs/ci/job/memory.max", bytes(kGiB)},
        {"fs/ci/job/memory.current", bytes(kGiB + 1)}},
       0},
      // A container's own cgroup seen at the mount's root, under a path of
      // the host's.
      {"v2 path not under the mount",
       {{"meminfo", kMeminfo},
        {"cgroup", "0::/docker/3f2a\n"},
        {"fs/cgroup.controllers", "memory\n"},
        {"fs/memory.max", bytes(3 * kGiB)},
        {"fs/memory.current", bytes(kGiB)}},
       2 * kGiB},
      {"v2 path outside the namespace",
       {{"meminfo", kMeminfo},
        {"cgroup", "0::/../../ci\n"},
        {"fs/cgroup.controllers", "memory\n"},
        {"fs/memory.max", bytes(3 * kGiB)},
        {"fs/memory.current", bytes(kGiB)}},
       2 * kGiB},
      {"v2 in the unified folder of a hybrid tree",
       {{"meminfo", kMeminfo},
        {"cgroup", v2},
        {"fs/unified/ci/job/memory.max", bytes(kGiB)},
        {"fs/unified/ci/job/memory.current", bytes(0)}},
       kGiB},
      {"v1 limit",
       {{"meminfo", kMeminfo},
        {"cgroup", v1},
        {"fs/memory/ci/job/memory.limit_in_bytes", bytes(3 * kGiB)},
        {"fs/memory/ci/job/memory.usage_in_bytes", bytes(kGiB)}},
       2 * kGiB},
      {"v1 without a limit",
       {{"meminfo", kMeminfo},
        {"cgroup", v1},
        {"fs/memory/ci/job/memory.limit_in_bytes", "9223372036854771712\n"},
        {"fs/memory/ci/job/memory.usage_in_bytes", bytes(kGiB)}},
       8 * kGiB},
      {"v1 memory mounted with another controller",
       {{"meminfo", kMeminfo},
        {"cgroup", "4:cpu,memory:/ci\n"},
        {"fs/cpu,memory/ci/memory.limit_in_bytes", bytes(kGiB)},
        {"fs/cpu,memory/ci/memory.usage_in_bytes", bytes(kGiB / 2)}},
       kGiB / 2},
      {"v1 and v2 both",
       {{"meminfo", kMeminfo},
        {"cgroup", v1 + "0::/\n"},
        {"fs/unified/cgroup.controllers", "\n"},
        {"fs/memory/ci/job/memory.limit_in_bytes", bytes(4 * kGiB)},
        {"fs/memory/ci/job/memory.usage_in_bytes", bytes(kGiB)}},
       3 * kGiB},
      {"limit without MemAvailable",
       {{"cgroup", v2},
        {"fs/cgroup.controllers", "memory\n"},
        {"fs/ci/job/memory.max", bytes(kGiB)},
        {"fs/ci/job/memory.current", bytes(0)}},
       kGiB},
      {"nothing readable", {}, 0},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which case
    // failed.
    SCOPED_TRACE(c.name);
    // A new directory for each case keeps one case's limits out of the next.
    testing::TempDir dir;
    dir.mkdir("fs");
    for (const auto& [path, contents] : c.files) dir.write(path, contents);
    EXPECT_EQ(available_memory_bytes({.meminfo = dir.path() / "meminfo",
                                      .self_cgroup = dir.path() / "cgroup",
                                      .cgroup_root = dir.path() / "fs"}),
              c.expected);
  }
}

// Reads the real files through the default paths. The amount differs between machines and moments,
// so only a figure above 0 can be asked for; a process whose cgroup has used up its limit would
// fail here.
TEST(AvailableMemory, TheRealMachineHasSome) {
  EXPECT_GT(query_system_facts().available_memory_bytes, 0u);
}

}  // namespace
}  // namespace marrowkit
