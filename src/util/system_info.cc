/*
 * Asks Linux which processors the process may use and how much memory is available, with 0 for an
 * answer it cannot get.
 */
#include "src/util/system_info.h"

#include <sched.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace marrowkit {
namespace {

std::uint64_t logical_processors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::uint64_t>(count);
  }
  // Also reached when the affinity call fails, as it does if the kernel's mask is larger than
  // cpu_set_t.
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::uint64_t>(online) : 0;
}

std::uint64_t available_memory_bytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  std::uint64_t value = 0;
  std::string unit;
  while (meminfo >> key >> value) {
    // Drops the rest of the line, unit included, so that the next extraction starts at a key.
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") return value * 1024;  // reported in kB
  }
  return 0;
}

}  // namespace

SystemFacts query_system_facts() {
  return SystemFacts{.logical_processors = logical_processors(), .available_memory_bytes = available_memory_bytes()};
}

}  // namespace marrowkit
