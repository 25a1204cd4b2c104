// condition_signal: the middle of transcoding. Pulls the decoded frames,
// shifts their pitch when target_pitch is not exactly 1.0, notes whether
// every sample is zero, mixes stereo to mono when the output has one
// channel, cuts the frames into chunks of 512, resamples the chunks when
// the output's sampling frequency is lower than the input's, duplicates
// mono into two identical channels when the output has two, and hands
// each chunk to the sink (the Vorbis encoder) as one block.
//
// End-of-signal rules: the last frame taken from the signal is never
// processed (for an unshifted signal it is the silent frame the source
// yields at its end). Without resampling the remaining frames are one
// shorter block; with resampling they are padded with zeros to 512 frames,
// that chunk is resampled, and nothing more is taken from the resampler. A
// chunk that the resampler turns into no frames gives no block.
#ifndef MARROWKIT_SRC_AUDIO_SIGNAL_PIPELINE_H_
#define MARROWKIT_SRC_AUDIO_SIGNAL_PIPELINE_H_

#include <cstddef>
#include <cstdint>
#include <expected>

#include "src/audio/audio_signal_error.h"
#include "src/audio/decoded_sample_source.h"
#include "src/audio/sample_block_sink.h"

namespace marrowkit::audio {

// Frames per chunk, and the sub-chunks the resampler's transforms are
// sized for.
inline constexpr std::size_t kChunkFrames = 512;
inline constexpr std::size_t kResamplerSubChunks = 2;

struct SignalFormat {
  std::uint8_t channels = 0;             // 1 or 2
  std::uint32_t sampling_frequency = 0;  // Hz
};

// Runs the pipeline over `source` (of `input` format) into `sink` (of
// `output` format: its sampling frequency is at most the input's). The
// caller has checked that target_pitch is finite and positive. Returns
// all_zero: whether every processed sample was +0.0 or -0.0 (tested before
// mixing; NaN is not zero). Errors: ResamplingFailure (the resampler could
// not be set up) and Vorbis (the sink failed); either stops the pipeline.
std::expected<bool, AudioSignalError> condition_signal(DecodedSampleSource& source, SignalFormat input,
                                                       SignalFormat output, float target_pitch, SampleBlockSink& sink);

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_SIGNAL_PIPELINE_H_
