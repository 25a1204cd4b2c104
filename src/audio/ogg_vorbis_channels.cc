/*
 * Walks an Ogg file page by page, checking each length against the bytes left before using it, and
 * keeps the largest channel count found in a stream's first packet.
 */
#include "src/audio/ogg_vorbis_channels.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace marrowkit::audio {
namespace {

constexpr std::array<std::uint8_t, 4> kCapturePattern = {'O', 'g', 'g', 'S'};
constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::uint8_t kBeginsStream = 0x02;
// Packet type 1, "vorbis", the 32-bit version, then the channel count.
constexpr std::array<std::uint8_t, 7> kIdentificationStart = {1, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr std::size_t kChannelsOffset = 11;

}  // namespace

std::uint8_t declared_vorbis_channels(std::span<const std::uint8_t> file) {
  std::uint8_t largest = 0;
  std::size_t at = 0;
  // at moves only past pages found whole, so it never exceeds the size and the subtraction can't
  // wrap.
  while (file.size() - at >= kPageHeaderBytes) {
    const auto page = file.subspan(at);
    if (!std::ranges::equal(page.first(kCapturePattern.size()), kCapturePattern)) break;
    const std::size_t segments = page[26];
    if (page.size() - kPageHeaderBytes < segments) break;
    const auto lacing = page.subspan(kPageHeaderBytes, segments);
    std::size_t body_size = 0;
    for (const std::uint8_t value : lacing) body_size += value;
    const std::size_t header_size = kPageHeaderBytes + segments;
    if (page.size() - header_size < body_size) break;

    if ((page[5] & kBeginsStream) != 0) {
      // The first packet's bytes on this page: up to its first lacing
      // value below 255.
      std::size_t first_packet = 0;
      // Lacing values 255, 45, 30 give a first packet of 300 bytes in a body of 330.
      for (const std::uint8_t value : lacing) {
        first_packet += value;
        if (value < 255) break;
      }
      const auto packet = page.subspan(header_size, first_packet);
      // The length check comes first, as first() and the index need those bytes.
      if (packet.size() > kChannelsOffset &&
          std::ranges::equal(packet.first(kIdentificationStart.size()), kIdentificationStart)) {
        largest = std::max(largest, packet[kChannelsOffset]);
      }
    }
    at += header_size + body_size;
  }
  return largest;
}

}  // namespace marrowkit::audio
