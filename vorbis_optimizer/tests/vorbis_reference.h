// Test helpers over the reference libraries: Ogg packets read by libogg,
// Vorbis audio decoded by libvorbis, and the optimizer's two passes run
// over one stream's packets, so that tests compare our output with what a
// real decoder makes of the input.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_TESTS_VORBIS_REFERENCE_H_
#define MARROWKIT_VORBIS_OPTIMIZER_TESTS_VORBIS_REFERENCE_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "vorbis_optimizer/src/vorbis/error.h"
#include "vorbis_optimizer/src/vorbis/header_settings.h"

namespace sablewren::testing {

using Packet = std::vector<std::uint8_t>;

struct OggStreamPackets {
  std::uint32_t serial = 0;
  std::vector<Packet> packets;
};

// Every logical stream of an Ogg file with its packets, in the order their
// first pages come.
std::vector<OggStreamPackets> read_ogg_packets(std::span<const std::uint8_t> file);

struct DecodedAudio {
  // Empty when the headers decoded; else what failed.
  std::string error;
  int channels = 0;
  // Every sample libvorbis gives, channel-interleaved.
  std::vector<float> samples;
  // Audio packets libvorbis refused (and skipped, as vorbisfile does).
  std::size_t refused_packets = 0;
};

// Decodes a stream's packets (three headers, then audio) with libvorbis.
DecodedAudio decode_vorbis(const std::vector<Packet>& packets);

// The optimizer's output for one stream: both passes over `packets`, the
// output being the headers and the kept audio packets.
struct OptimizedPackets {
  std::vector<Packet> packets;
  std::size_t discarded = 0;
  // Packets that ended early and whose padding can hold a whole field.
  std::size_t padding_holds_field = 0;
};
std::expected<OptimizedPackets, VorbisOptimizerError> optimize_packets(const std::vector<Packet>& packets,
                                                                       VorbisHeaderSettings settings = {});

// The bytes of every audio packet (all but the first three).
std::uint64_t audio_bytes(const std::vector<Packet>& packets);

}  // namespace sablewren::testing

#endif  // MARROWKIT_VORBIS_OPTIMIZER_TESTS_VORBIS_REFERENCE_H_
