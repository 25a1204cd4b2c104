#include "src/util/system_info.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace marrowkit {
namespace {

// Limits this large stand for "none" (cgroup v1 writes its page counter's
// maximum, about 2^63, when no limit is set).
constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 62;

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

std::optional<std::uint64_t> mem_available(const std::filesystem::path& meminfo_path) {
  std::ifstream meminfo(meminfo_path);
  std::string key;
  std::uint64_t value = 0;
  std::string unit;
  while (meminfo >> key >> value) {
    std::getline(meminfo, unit);
    if (key == "MemAvailable:") return value * 1024;  // reported in kB
  }
  return std::nullopt;
}

// The smaller of two figures where both are known, else the one known.
std::optional<std::uint64_t> least_of(std::optional<std::uint64_t> a, std::optional<std::uint64_t> b) {
  if (a && b) return std::min(*a, *b);
  return a ? a : b;
}

// The whole of a file's first line as a decimal number; nothing for
// anything else ("max" among them).
std::optional<std::uint64_t> read_number(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::string line;
  if (!std::getline(file, line)) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc() || end != line.data() + line.size()) return std::nullopt;
  return value;
}

// What the limit of the cgroup at `directory` leaves, if it has one.
std::optional<std::uint64_t> left_under_limit(const std::filesystem::path& directory, std::string_view limit_file,
                                              std::string_view usage_file) {
  const std::optional<std::uint64_t> limit = read_number(directory / limit_file);
  if (!limit || *limit >= kNoLimit) return std::nullopt;
  const std::uint64_t usage = read_number(directory / usage_file).value_or(0);
  return usage >= *limit ? 0 : *limit - usage;
}

// The least that the limits of the cgroup at `cgroup_path` (as
// /proc/self/cgroup gives it) and of its ancestors leave, below `mount`.
std::optional<std::uint64_t> left_in_hierarchy(const std::filesystem::path& mount, std::string_view cgroup_path,
                                               std::string_view limit_file, std::string_view usage_file) {
  std::error_code error;
  if (!std::filesystem::is_directory(mount, error)) return std::nullopt;
  std::vector<std::string> components;
  for (const auto& component : std::filesystem::path(cgroup_path).relative_path()) {
    if (component == "..") {  // outside this namespace's view: only the root is ours
      components.clear();
      break;
    }
    if (!component.empty() && component != ".") components.push_back(component.string());
  }
  const auto directory_at = [&](std::size_t depth) {
    std::filesystem::path directory = mount;
    for (std::size_t i = 0; i < depth; ++i) directory /= components[i];
    return directory;
  };
  if (!std::filesystem::is_directory(directory_at(components.size()), error)) components.clear();

  std::optional<std::uint64_t> least;
  for (std::size_t depth = components.size() + 1; depth-- > 0;) {
    least = least_of(least, left_under_limit(directory_at(depth), limit_file, usage_file));
  }
  return least;
}

std::optional<std::uint64_t> left_under_cgroup_limits(const MemoryInfoFiles& files) {
  std::ifstream self(files.self_cgroup);
  std::optional<std::uint64_t> least;
  std::string line;
  while (std::getline(self, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string::npos ? std::string::npos : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string_view id = std::string_view(line).substr(0, first);
    const std::string_view controllers = std::string_view(line).substr(first + 1, second - first - 1);
    const std::string_view path = std::string_view(line).substr(second + 1);
    if (id == "0" && controllers.empty()) {
      std::error_code error;
      const bool unified_at_root = std::filesystem::exists(files.cgroup_root / "cgroup.controllers", error);
      least = least_of(least, left_in_hierarchy(unified_at_root ? files.cgroup_root : files.cgroup_root / "unified",
                                                path, "memory.max", "memory.current"));
      continue;
    }
    bool memory = false;
    for (std::size_t start = 0; start <= controllers.size();) {
      const std::size_t comma = std::min(controllers.find(',', start), controllers.size());
      memory = memory || controllers.substr(start, comma - start) == "memory";
      start = comma + 1;
    }
    if (!memory) continue;
    // systemd mounts a controller list in the folder of that name, and
    // links each controller's name to it.
    std::error_code error;
    const std::filesystem::path mount = std::filesystem::is_directory(files.cgroup_root / controllers, error)
                                            ? files.cgroup_root / controllers
                                            : files.cgroup_root / "memory";
    least = least_of(least, left_in_hierarchy(mount, path, "memory.limit_in_bytes", "memory.usage_in_bytes"));
  }
  return least;
}

}  // namespace

std::uint64_t available_memory_bytes(const MemoryInfoFiles& files) {
  return least_of(mem_available(files.meminfo), left_under_cgroup_limits(files)).value_or(0);
}

SystemFacts query_system_facts() {
  return SystemFacts{.logical_processors = logical_processors(), .available_memory_bytes = available_memory_bytes()};
}

std::uint64_t memory_budget_bytes(const SystemInfo& system_info) {
  constexpr std::uint64_t kMinimum = std::uint64_t{1} << 30;
  return std::max(kMinimum, system_info().available_memory_bytes / 4);
}

}  // namespace marrowkit
