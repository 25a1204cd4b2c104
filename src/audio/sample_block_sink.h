// SampleBlockSink: where the signal conditioning hands its blocks of
// planar 32-bit float samples: the Vorbis encoder, or a recorder in tests.
#ifndef MARROWKIT_SRC_AUDIO_SAMPLE_BLOCK_SINK_H_
#define MARROWKIT_SRC_AUDIO_SAMPLE_BLOCK_SINK_H_

#include <expected>
#include <span>

#include "src/audio/vorbis_codec_error.h"

namespace marrowkit::audio {

class SampleBlockSink {
 public:
  virtual ~SampleBlockSink() = default;

  // Takes one block: one buffer per channel of the sink, all of the same
  // length. A block of no frames is ignored (it never ends the stream).
  virtual std::expected<void, VorbisCodecError> encode_block(std::span<const std::span<const float>> channels) = 0;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_SAMPLE_BLOCK_SINK_H_
