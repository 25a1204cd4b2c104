/*
 * Frames are pulled one at a time from a signal, gathered per channel in a fixed buffer of 512 and
 * passed on when it is full, through the resampler if there is one. Pipeline::run drives the loop,
 * add_frame fills the buffer and process_chunk empties it into the sink. The two signal classes
 * share the same exhausted() and next() shape, so run is a template that takes either.
 * condition_signal builds the parts in order: the resampler first, then the pipeline, then the
 * signal.
 */
#include "src/audio/signal_pipeline.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <vector>

#include "src/audio/fft_resampler.h"
#include "src/audio/pitch_converter.h"
#include "src/util/internal_error.h"

namespace marrowkit::audio {
namespace {

// The decoded frames themselves.
class SourceSignal {
 public:
  SourceSignal(DecodedSampleSource& source, bool stereo) : source_(source), stereo_(stereo) {}
  bool exhausted() const {
    return source_.exhausted();
  }
  Frame next() {
    return stereo_ ? source_.next_stereo_frame() : Frame{source_.next_mono_frame(), 0.0f};
  }

 private:
  // Held by reference, so the copy inside ShiftedSignal advances the same source as the original.
  DecodedSampleSource& source_;
  bool stereo_;
};

// The decoded frames at another pitch.
class ShiftedSignal {
 public:
  ShiftedSignal(SourceSignal source, float target_pitch, std::size_t channels)
      : source_(source), converter_(target_pitch, channels) {}
  // After the source has run out, the converter may still have frames to give from those it holds,
  // so both conditions are needed.
  bool exhausted() const {
    return source_.exhausted() && converter_.needs_source_frame();
  }
  Frame next() {
    return converter_.next([this] { return source_.next(); });
  }

 private:
  SourceSignal source_;
  PitchConverter converter_;
};

// channels_ is the number of channels buffered and resampled. It is 1 whenever the formats differ,
// because mixing happens before the buffer and duplication after the resampler.
class Pipeline {
 public:
  Pipeline(SignalFormat input, SignalFormat output, std::optional<FftResampler> resampler, SampleBlockSink& sink)
      : input_channels_(input.channels),
        channels_(input.channels == output.channels ? output.channels : 1),
        mix_(input.channels == 2 && output.channels == 1),
        duplicate_(input.channels == 1 && output.channels == 2),
        resampler_(std::move(resampler)),
        sink_(sink) {
    for (std::size_t c = 0; c < channels_; ++c) chunk_[c].resize(kChunkFrames);
  }

  template <typename Signal>
  std::expected<bool, AudioSignalError> run(Signal& signal) {
    // One frame of look-ahead: a frame is processed only once another one
    // follows it.
    std::optional<Frame> ahead;
    while (!signal.exhausted()) {
      const Frame frame = signal.next();
      if (ahead) {
        if (auto added = add_frame(*ahead); !added) return std::unexpected(added.error());
      }
      ahead = frame;
    }
    // Nothing is flushed when the processed frames fill whole chunks: of 1025 frames taken, 1024
    // are processed as two chunks and filled_ is back at 0.
    if (filled_ > 0) {
      if (resampler_) {
        // The buffer still holds samples of an earlier chunk beyond filled_, which would be heard
        // again if they were not cleared.
        for (std::size_t c = 0; c < channels_; ++c)
          std::fill(chunk_[c].data() + filled_, chunk_[c].data() + kChunkFrames, 0.0f);
        filled_ = kChunkFrames;
      }
      if (auto encoded = process_chunk(); !encoded) return std::unexpected(encoded.error());
    }
    return all_zero_;
  }

 private:
  std::expected<void, AudioSignalError> add_frame(const Frame& frame) {
    for (std::size_t c = 0; c < input_channels_; ++c) {
      // Tested per input channel: 0.5 and -0.5 mix to zero but still count as sound.
      if (frame[c] != 0.0f) all_zero_ = false;
    }
    if (mix_) {
      // Adding 0.0f first turns a pair of -0.0 samples into +0.0.
      chunk_[0][filled_] = ((0.0f + frame[0]) + frame[1]) * 0.5f;
    } else {
      for (std::size_t c = 0; c < channels_; ++c) chunk_[c][filled_] = frame[c];
    }
    if (++filled_ < kChunkFrames) return {};
    return process_chunk();
  }

  std::expected<void, AudioSignalError> process_chunk() {
    std::array<std::span<const float>, 2> block;
    if (resampler_) {
      std::array<std::span<const float>, 2> chunk;
      for (std::size_t c = 0; c < channels_; ++c) chunk[c] = chunk_[c];
      resampler_->process(std::span(chunk).first(channels_));
      for (std::size_t c = 0; c < channels_; ++c) block[c] = resampler_->output(c);
    } else {
      for (std::size_t c = 0; c < channels_; ++c) block[c] = std::span<const float>(chunk_[c]).first(filled_);
    }
    // Reset before the early return below, or the next add_frame would write past the buffer. The
    // spans in block still see the samples, since nothing overwrites them until then.
    filled_ = 0;
    // A chunk that only fed the resampler's pending frames gives no block:
    // an empty block must never reach the encoder.
    if (block[0].empty()) return {};
    std::size_t block_channels = channels_;
    if (duplicate_) {
      // Both spans view one buffer, so the channels are identical without a copy.
      block[1] = block[0];
      block_channels = 2;
    }
    if (auto encoded = sink_.encode_block(std::span(block).first(block_channels)); !encoded) {
      return std::unexpected(AudioSignalError(AudioSignalError::Vorbis{encoded.error()}));
    }
    return {};
  }

  std::size_t input_channels_;
  std::size_t channels_;
  bool mix_;
  bool duplicate_;
  std::optional<FftResampler> resampler_;
  SampleBlockSink& sink_;
  std::array<std::vector<float>, 2> chunk_;
  std::size_t filled_ = 0;
  bool all_zero_ = true;
};

}  // namespace

std::expected<bool, AudioSignalError> condition_signal(DecodedSampleSource& source, SignalFormat input,
                                                       SignalFormat output, float target_pitch, SampleBlockSink& sink) {
  const auto valid_channels = [](std::uint8_t channels) { return channels == 1 || channels == 2; };
  if (!valid_channels(input.channels) || !valid_channels(output.channels) ||
      output.sampling_frequency > input.sampling_frequency) {
    internal_error("signal conditioning asked for an unsupported format change");
  }
  // Must agree with Pipeline's channels_, which decides how many spans the resampler is given.
  const std::size_t channels = input.channels == output.channels ? output.channels : 1;
  std::optional<FftResampler> resampler;
  if (output.sampling_frequency != input.sampling_frequency) {
    // Created before any frame is pulled, so a failure here leaves the source and the sink
    // untouched.
    auto created = FftResampler::create(input.sampling_frequency, output.sampling_frequency, kChunkFrames,
                                        kResamplerSubChunks, channels);
    if (!created) return std::unexpected(AudioSignalError(AudioSignalError::ResamplingFailure{created.error()}));
    resampler.emplace(std::move(*created));
  }

  Pipeline pipeline(input, output, std::move(resampler), sink);
  SourceSignal decoded(source, input.channels == 2);
  // Exactly 1.0 (NaN included in "not 1.0") leaves the signal unconverted.
  if (target_pitch == 1.0f) return pipeline.run(decoded);
  // The converter gets the input's channel count because pitch is shifted before mixing.
  ShiftedSignal shifted(decoded, target_pitch, input.channels);
  return pipeline.run(shifted);
}

}  // namespace marrowkit::audio
