// OptionsFingerprint: 16 bytes that stand for what shaped the entries of an
// output ZIP, the options in force and the program's version (the driver
// says which: src/driver/options_fingerprint.h). At the levels that store
// processing times the writer puts it in the ZIP, as the archive comment in
// 32 lower-case hex digits; a previous ZIP is a source of copies only when
// it carries the current run's fingerprint. It reveals none of the options.
//
// FingerprintBuilder digests a canonical serialization of values, never the
// text they were read from: integers fixed-width little-endian, floats by
// their bits, texts as their byte length (8 bytes) and their bytes. When
// the kind of each value follows from the values before it (a count before
// the items, a tag before the fields of an alternative), a sequence has
// exactly one serialization, and two different sequences never share one.
// The fingerprint is the first 16 bytes of the SHA-256 digest.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_OPTIONS_FINGERPRINT_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_OPTIONS_FINGERPRINT_H_

#include <nettle/sha2.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace marrowkit {

using OptionsFingerprint = std::array<std::uint8_t, 16>;

// The length of the fingerprint's text form.
inline constexpr std::size_t kFingerprintTextSize = 32;

// The 32 lower-case hex digits, first byte first.
std::array<std::uint8_t, kFingerprintTextSize> fingerprint_text(const OptionsFingerprint& fingerprint);
// The fingerprint written as `text`; nullopt unless it is exactly 32
// lower-case hex digits.
std::optional<OptionsFingerprint> fingerprint_from_text(std::span<const std::uint8_t> text);

class FingerprintBuilder {
 public:
  FingerprintBuilder();

  FingerprintBuilder& add_bool(bool value) {
    return add_unsigned(value ? 1 : 0, 1);
  }
  FingerprintBuilder& add_u8(std::uint8_t value) {
    return add_unsigned(value, 1);
  }
  FingerprintBuilder& add_u16(std::uint16_t value) {
    return add_unsigned(value, 2);
  }
  FingerprintBuilder& add_u32(std::uint32_t value) {
    return add_unsigned(value, 4);
  }
  FingerprintBuilder& add_u64(std::uint64_t value) {
    return add_unsigned(value, 8);
  }
  // By its bits: -0 and 0 differ, as do NaNs of other bits.
  FingerprintBuilder& add_f32(float value);
  FingerprintBuilder& add_text(std::string_view text);

  OptionsFingerprint finish();

 private:
  FingerprintBuilder& add_unsigned(std::uint64_t value, std::size_t width);

  sha256_ctx context_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_OPTIONS_FINGERPRINT_H_
