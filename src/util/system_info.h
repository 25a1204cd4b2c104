// Facts about the machine that options defaults and the runtime depend on.
// Code that needs them takes a SystemInfo so tests can supply their own.
#ifndef MARROWKIT_SRC_UTIL_SYSTEM_INFO_H_
#define MARROWKIT_SRC_UTIL_SYSTEM_INFO_H_

#include <cstdint>
#include <filesystem>
#include <functional>

namespace marrowkit {

struct SystemFacts {
  // Logical processors this process may run on; 0 when unknown.
  std::uint64_t logical_processors = 0;
  // Physical memory this process may still take, in bytes; 0 when unknown.
  std::uint64_t available_memory_bytes = 0;
};

// Queries the facts anew on every call.
using SystemInfo = std::function<SystemFacts()>;

// The real machine: sched_getaffinity (else sysconf), and
// available_memory_bytes() with the real files.
SystemFacts query_system_facts();

// Where the available memory is read from; tests point these at a tree of
// their own.
struct MemoryInfoFiles {
  std::filesystem::path meminfo = "/proc/meminfo";
  // The process's cgroups, one "id:controllers:path" line each.
  std::filesystem::path self_cgroup = "/proc/self/cgroup";
  // Where the cgroup file systems are mounted: cgroup v2 there or in its
  // "unified" folder, v1's memory controller in the folder named by its
  // controller list ("memory").
  std::filesystem::path cgroup_root = "/sys/fs/cgroup";
};

// The smaller of MemAvailable and what the memory limits of the process's
// cgroup and of each cgroup above it leave: the limit less the usage
// (v2 memory.max and memory.current, v1 memory.limit_in_bytes and
// memory.usage_in_bytes), 0 for a cgroup at or over its limit. "max", a
// limit of 2^62 bytes or more, and files that cannot be read mean no
// limit. A cgroup path that the mount does not show (a container without
// its own cgroup namespace sees its own cgroup at the mount's root) is read
// at the mount's root. Whichever of the two is known when the other is
// not; 0 when neither is.
std::uint64_t available_memory_bytes(const MemoryInfoFiles& files = {});

// The size of a process-wide memory budget (decoded textures, sounds): a
// quarter of the available memory, and at least 1 GiB.
std::uint64_t memory_budget_bytes(const SystemInfo& system_info);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_SYSTEM_INFO_H_
