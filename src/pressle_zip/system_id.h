// SystemId: the 128-bit identifier of this computer that keys the date cipher
// of the output ZIP, so that processing times written here read back only
// here. Candidates come from the MARROWKIT_SYSTEM_ID override, the machine
// ID (/etc/machine-id), the firmware's product UUID and the birth time of the
// root file system; each is rated by the entropy of its 16 bytes and the best
// one is kept. Invariants: `id` is never 0 nor all ones; the process's value
// is computed at most once, and a failed computation is never retried.
//
// The identifier is a secret of sorts: it is never logged, printed or put in
// an error text, and this type deliberately has no printing operator.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_SYSTEM_ID_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_SYSTEM_ID_H_

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>

#include "src/pressle_zip/uuid_text.h"
#include "src/util/run_once.h"

namespace marrowkit {

// Where candidates come from; each function yields nothing when its source
// is unavailable. Tests inject their own.
struct SystemIdSources {
  // The raw bytes of MARROWKIT_SYSTEM_ID.
  std::function<std::optional<std::string>()> override_text;
  // The machine ID text, its trailing line feed removed.
  std::function<std::optional<std::string>()> machine_id;
  // The firmware's product UUID text, its trailing line feed removed.
  std::function<std::optional<std::string>()> product_uuid;
  // The installation date in seconds since 1970.
  std::function<std::optional<std::uint32_t>()> install_date;

  // This machine: the environment, /etc/machine-id (else
  // /var/lib/dbus/machine-id), /sys/class/dmi/id/product_uuid and statx of "/".
  static SystemIdSources of_this_machine();
};

struct SystemId {
  Uint128 id = 0;
  // Entropy score of the 16 bytes of `id`, 0 to 0.25.
  float entropy = 0;
  // Rank of the source: 255 override, 200 machine ID, 150 product UUID,
  // 50 installation date.
  std::uint8_t priority = 0;
  bool low_entropy = false;
  // The source may change while the computer is in ordinary use.
  bool is_volatile = false;

  // A candidate, or nothing when `id` is 0 or all ones.
  static std::optional<SystemId> candidate(Uint128 id, bool is_volatile, std::uint8_t priority);

  // Gathers the candidates and picks one; the failure is the text of the
  // internal error that ends the task needing it.
  static std::expected<SystemId, std::string> compute(const SystemIdSources& sources);

  // The process's system ID, computed from this machine's sources on the
  // first call. Throws InternalError, on this and every later call, when
  // there is no candidate at all.
  static const SystemId& get();
  // The process's system ID when it has been computed; never computes it.
  static std::optional<SystemId> get_if_computed();
};

// A run-once holder of a system ID over given sources; the process has one
// over this machine's sources.
class SystemIdCell {
 public:
  explicit SystemIdCell(SystemIdSources sources) : sources_(std::move(sources)) {}

  // See SystemId::get.
  const SystemId& get();
  std::optional<SystemId> get_if_computed();

 private:
  SystemIdSources sources_;
  RunOnce<SystemId, std::string> value_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_SYSTEM_ID_H_
