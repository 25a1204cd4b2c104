#include "src/audio/wave_format.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace marrowkit::audio {
namespace {

constexpr std::size_t kBasicFormatBytes = 14;

bool has_tag(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
  if (at > bytes.size() || bytes.size() - at < tag.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i) {
    if (bytes[at + i] != static_cast<std::uint8_t>(tag[i])) return false;
  }
  return true;
}

// An unsigned integer of `size` bytes at `at`, which must be in range.
std::uint32_t read_uint(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size, bool big_endian) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::uint32_t byte = bytes[at + (big_endian ? i : size - 1 - i)];
    value = value << 8 | byte;
  }
  return value;
}

}  // namespace

std::optional<WaveFormat> read_wave_format(std::span<const std::uint8_t> file) {
  constexpr std::array<std::string_view, 3> kLittleEndianContainers = {"RIFF", "RF64", "BW64"};
  bool big_endian = false;
  if (has_tag(file, 0, "RIFX")) {
    big_endian = true;
  } else if (std::ranges::none_of(kLittleEndianContainers,
                                  [&](std::string_view tag) { return has_tag(file, 0, tag); })) {
    return std::nullopt;
  }
  if (!has_tag(file, 8, "WAVE")) return std::nullopt;

  std::size_t at = 12;
  while (file.size() - at >= 8) {
    const std::uint32_t size = read_uint(file, at + 4, 4, big_endian);
    const std::size_t body = at + 8;
    if (has_tag(file, at, "data")) return std::nullopt;
    if (size > file.size() - body) return std::nullopt;
    if (has_tag(file, at, "fmt ")) {
      if (size < kBasicFormatBytes) return std::nullopt;
      return WaveFormat{.channels = static_cast<std::uint16_t>(read_uint(file, body + 2, 2, big_endian)),
                        .sampling_frequency = read_uint(file, body + 4, 4, big_endian)};
    }
    // The pad byte of an odd size may be missing at the very end.
    at = body + size + (size & 1);
    if (at > file.size()) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace marrowkit::audio
