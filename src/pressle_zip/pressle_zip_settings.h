// PressleZipSettings: the ZIP writer's settings, copied into the writer.
// A run derives them from its global options (src/driver/zip_settings.h),
// and the fingerprint from all its options that shape the entries
// (src/driver/options_fingerprint.h).
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_PRESSLE_ZIP_SETTINGS_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_PRESSLE_ZIP_SETTINGS_H_

#include <cstdint>

#include "src/pressle_zip/options_fingerprint.h"

namespace marrowkit {

struct PressleZipSettings {
  // Memory limit of the ZIP buffer, in bytes; each per-entry buffer gets
  // half of it.
  std::uint64_t spool_buffers_size = 0;
  // Base Zopfli iterations; 0 stores every entry uncompressed.
  std::uint8_t zopfli_iterations = 20;
  // 0 to 100.
  std::uint8_t obfuscation_discretion_percentage = 0;
  bool store_pressle_time = false;
  bool enable_obfuscation = false;
  bool enable_deduplication = false;
  // Without effect unless enable_obfuscation is on.
  bool size_increasing_obfuscation = false;
  bool java8_zip_parsing_workaround = false;
  // Stored in the ZIP when processing times are; a previous ZIP that holds
  // another one, or none, gives no copies.
  OptionsFingerprint options_fingerprint = {};

  friend bool operator==(const PressleZipSettings&, const PressleZipSettings&) = default;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_PRESSLE_ZIP_SETTINGS_H_
