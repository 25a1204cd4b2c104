// Facts about the machine that options defaults and the runtime depend on.
// Code that needs them takes a SystemInfo so tests can supply their own.
#ifndef MARROWKIT_SRC_UTIL_SYSTEM_INFO_H_
#define MARROWKIT_SRC_UTIL_SYSTEM_INFO_H_

#include <cstdint>
#include <functional>

namespace marrowkit {

struct SystemFacts {
  // Logical processors this process may run on; 0 when unknown.
  std::uint64_t logical_processors = 0;
  // Available physical memory in bytes; 0 when unknown.
  std::uint64_t available_memory_bytes = 0;
};

// Queries the facts anew on every call.
using SystemInfo = std::function<SystemFacts()>;

// The real machine: sched_getaffinity (else sysconf) and MemAvailable of
// /proc/meminfo.
SystemFacts query_system_facts();

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_SYSTEM_INFO_H_
