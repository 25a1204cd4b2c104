/*
 * Picks one 128-bit ID for this computer out of several sources and keeps it for the life of the
 * process. A usable override wins outright; otherwise each source's value is scored by how varied
 * its bytes are, and compute keeps the best under strictly_greater. The static SystemId calls
 * share one SystemIdCell, whose RunOnce stores the outcome, failure included, so the sources are
 * consulted at most once per process.
 */
#include "src/pressle_zip/system_id.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "src/util/file_io.h"
#include "src/util/file_reader.h"
#include "src/util/internal_error.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

constexpr Uint128 kAllOnes = ~Uint128{0};

constexpr char kNoSystemIdMessage[] =
    "Couldn't get a suitable system ID for ZIP field obfuscation. Aborting execution for safety. "
    "Please review your system configuration or report a bug.";

// The text of a small regular file, or nothing. No ID file is larger:
// a longer text could never hold an ID.
std::optional<std::string> read_small_file(const char* path) {
  // The limit itself must pass: sysfs attributes such as product_uuid commonly report a size of
  // 4096 however short their text is.
  constexpr off_t kLargestIdFile = 4096;
  auto file = open_regular_file(path);
  if (!file || file->metadata.st_size > kLargestIdFile) return std::nullopt;
  FileReader reader(std::move(file->fd));
  std::vector<std::uint8_t> bytes;
  if (!read_to_end(reader, bytes)) return std::nullopt;
  return std::string(bytes.begin(), bytes.end());
}

std::optional<std::string> read_id_file(const char* path) {
  auto text = read_small_file(path);
  if (text && text->ends_with('\n')) text->pop_back();
  return text;
}

// Whether `a` is strictly greater than `b` as a choice.
bool strictly_greater(const SystemId& a, const SystemId& b) {
  // A volatile source is handicapped by 0.05, a fifth of the top score of 0.25, so it wins only
  // when clearly more varied. On equal adjusted scores the stable source wins, then the higher
  // priority.
  const float adjusted_a = a.is_volatile ? a.entropy - 0.05f : a.entropy;
  const float adjusted_b = b.is_volatile ? b.entropy - 0.05f : b.entropy;
  if (adjusted_a != adjusted_b) return adjusted_a > adjusted_b;
  if (a.is_volatile != b.is_volatile) return !a.is_volatile;
  return a.priority > b.priority;
}

std::optional<SystemId> uuid_candidate(const std::function<std::optional<std::string>()>& source,
                                       std::uint8_t priority) {
  if (!source) return std::nullopt;
  const std::optional<std::string> text = source();
  if (!text) return std::nullopt;
  const std::optional<Uint128> id = parse_uuid_text(*text);
  if (!id) return std::nullopt;
  return SystemId::candidate(*id, false, priority);
}

SystemIdCell& process_cell() {
  // Built on first use. This only stores the source functions; none of them runs until get()
  // computes the ID, so get_if_computed() can come first without touching the machine.
  static SystemIdCell cell(SystemIdSources::of_this_machine());
  return cell;
}

}  // namespace

SystemIdSources SystemIdSources::of_this_machine() {
  SystemIdSources sources;
  sources.override_text = []() -> std::optional<std::string> {
    const char* value = std::getenv("MARROWKIT_SYSTEM_ID");
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
  sources.machine_id = []() -> std::optional<std::string> {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
      auto text = read_id_file(path);
      // A file that is readable but holds no UUID does not end the search; the next path is still
      // tried.
      if (text && parse_uuid_text(*text)) return text;
    }
    return std::nullopt;
  };
  sources.product_uuid = []() { return read_id_file("/sys/class/dmi/id/product_uuid"); };
  sources.install_date = []() -> std::optional<std::uint32_t> {
    struct statx info {};
    if (::statx(AT_FDCWD, "/", 0, STATX_BTIME, &info) != 0) return std::nullopt;
    // statx can succeed on a file system that records no birth time; only the returned mask tells
    // whether stx_btime was filled in.
    if ((info.stx_mask & STATX_BTIME) == 0) return std::nullopt;
    if (info.stx_btime.tv_sec <= 0 || info.stx_btime.tv_sec > 0xFFFFFFFFll) return std::nullopt;
    return static_cast<std::uint32_t>(info.stx_btime.tv_sec);
  };
  return sources;
}

std::optional<SystemId> SystemId::candidate(Uint128 id, bool is_volatile, std::uint8_t priority) {
  // Both values are what an unset ID looks like, and would be shared by unrelated computers.
  if (id == 0 || id == kAllOnes) return std::nullopt;
  std::array<int, 256> counts{};
  for (int i = 0; i < 16; ++i) ++counts[static_cast<std::uint8_t>(id >> (8 * i))];
  float sum = 0.0f;
  for (const int count : counts) {
    if (count == 0) continue;
    const float p = static_cast<float>(count) * 0.0625f;
    // Shannon entropy in bits: the logarithm divided by -ln 2 is -log2(p). With 16 different bytes
    // each p is 1/16 and adds 4 x 1/16, so the sum is 4 and the score 4/16 = 0.25; 16 equal bytes
    // give 0.
    sum += (std::log(p) / -0.6931472f) * p;
  }
  SystemId result;
  result.id = id;
  result.entropy = sum * 0.0625f;
  result.priority = priority;
  result.low_entropy = result.entropy <= 0.2f;
  result.is_volatile = is_volatile;
  return result;
}

std::expected<SystemId, std::string> SystemId::compute(const SystemIdSources& sources) {
  // The override skips the scoring, so even a low-entropy one is taken. One that is absent,
  // malformed, 0 or all ones falls through to the other sources without an error.
  if (sources.override_text) {
    const std::optional<std::string> text = sources.override_text();
    if (text && is_valid_utf8(*text)) {
      if (const auto id = parse_uuid_text(*text)) {
        if (auto chosen = candidate(*id, false, 255)) return *chosen;
      }
    }
  }

  std::optional<SystemId> best;
  const auto consider = [&best](std::optional<SystemId> next) {
    if (!next) return;
    // Entropy outranks priority: a product UUID of 16 different bytes (0.25) displaces a machine
    // ID in which one byte value occurs twice (about 0.242). Priority decides only between equals.
    if (!best || !strictly_greater(*best, *next)) best = next;
  };
  consider(uuid_candidate(sources.machine_id, 200));
  consider(uuid_candidate(sources.product_uuid, 150));
  if (sources.install_date) {
    // The date fills just the low 4 bytes, leaving 12 zero bytes, so its score is at most about
    // 0.082, or 0.032 after the handicap. It is in effect a last resort.
    if (const std::optional<std::uint32_t> date = sources.install_date()) consider(candidate(*date, true, 50));
  }
  if (!best) return std::unexpected(std::string(kNoSystemIdMessage));
  return *best;
}

const SystemId& SystemIdCell::get() {
  const auto& result = value_.get([this] { return SystemId::compute(sources_); });
  if (!result) internal_error(result.error());
  return *result;
}

std::optional<SystemId> SystemIdCell::get_if_computed() {
  if (!value_.computed()) return std::nullopt;
  // RunOnce::get needs a function even here; the computed() check above means it is not called. A
  // stored failure gives nothing instead of throwing as get() does.
  const auto& result = value_.get(
      []() -> std::expected<SystemId, std::string> { internal_error("system ID vanished after it was computed"); });
  if (!result) return std::nullopt;
  return *result;
}

const SystemId& SystemId::get() {
  return process_cell().get();
}

std::optional<SystemId> SystemId::get_if_computed() {
  return process_cell().get_if_computed();
}

}  // namespace marrowkit
