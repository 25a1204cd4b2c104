#include "src/pressle_zip/options_fingerprint.h"

#include <algorithm>
#include <bit>

#include "src/pressle_zip/zip_format.h"
#include "src/util/hex_digit.h"

namespace marrowkit {
namespace {

constexpr std::string_view kHexDigits = "0123456789abcdef";

// The fingerprint's text is written in lower case only.
int lower_hex_value(std::uint8_t c) {
  return c >= 'A' && c <= 'F' ? -1 : hex_digit_value(c);
}

}  // namespace

std::array<std::uint8_t, kFingerprintTextSize> fingerprint_text(const OptionsFingerprint& fingerprint) {
  std::array<std::uint8_t, kFingerprintTextSize> text;
  for (std::size_t i = 0; i < fingerprint.size(); ++i) {
    text[2 * i] = static_cast<std::uint8_t>(kHexDigits[fingerprint[i] >> 4]);
    text[2 * i + 1] = static_cast<std::uint8_t>(kHexDigits[fingerprint[i] & 0xF]);
  }
  return text;
}

std::optional<OptionsFingerprint> fingerprint_from_text(std::span<const std::uint8_t> text) {
  if (text.size() != kFingerprintTextSize) return std::nullopt;
  OptionsFingerprint fingerprint;
  for (std::size_t i = 0; i < fingerprint.size(); ++i) {
    const int high = lower_hex_value(text[2 * i]);
    const int low = lower_hex_value(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    fingerprint[i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return fingerprint;
}

FingerprintBuilder::FingerprintBuilder() {
  sha256_init(&context_);
}

FingerprintBuilder& FingerprintBuilder::add_unsigned(std::uint64_t value, std::size_t width) {
  std::uint8_t bytes[8];
  put_le(value, width, bytes);
  sha256_update(&context_, width, bytes);
  return *this;
}

FingerprintBuilder& FingerprintBuilder::add_f32(float value) {
  return add_u32(std::bit_cast<std::uint32_t>(value));
}

FingerprintBuilder& FingerprintBuilder::add_text(std::string_view text) {
  add_u64(text.size());
  if (!text.empty()) sha256_update(&context_, text.size(), reinterpret_cast<const std::uint8_t*>(text.data()));
  return *this;
}

OptionsFingerprint FingerprintBuilder::finish() {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context_, sizeof digest, digest);
  OptionsFingerprint fingerprint;
  std::copy_n(digest, fingerprint.size(), fingerprint.begin());
  return fingerprint;
}

}  // namespace marrowkit
