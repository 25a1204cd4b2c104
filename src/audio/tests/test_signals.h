// Signals for the audio tests: sine waves, tone measurements, and a source
// and a sink over plain sample arrays; with the shared sound helpers (WAV
// files, converted files, Ogg Vorbis decoded back) under this namespace.
#ifndef MARROWKIT_SRC_AUDIO_TESTS_TEST_SIGNALS_H_
#define MARROWKIT_SRC_AUDIO_TESTS_TEST_SIGNALS_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/audio/decoded_sample_source.h"
#include "src/audio/sample_block_sink.h"
#include "testing/sounds.h"

namespace marrowkit::audio::testing {

using marrowkit::testing::Bytes;
using marrowkit::testing::convert;
using marrowkit::testing::decode_ogg;
using marrowkit::testing::DecodedOgg;
using marrowkit::testing::Planar;
using marrowkit::testing::wav_file;

// `frames` samples of a sine of `frequency` Hz at `rate` Hz.
std::vector<float> sine(std::size_t frames, double frequency, std::uint32_t rate, float amplitude = 0.5f);

// The frequency of a clean tone, from its zero crossings between the
// given fractions of the signal.
double tone_frequency(std::span<const float> samples, std::uint32_t rate, double from = 0.2, double to = 0.8);
double rms(std::span<const float> samples);

// A decoded source over given samples, handed out in blocks of `block`
// frames.
class ArraySource final : public DecodedSampleSource {
 public:
  ArraySource(Planar channels, std::uint32_t rate, std::size_t block = 100);
  std::uint8_t channels() const override {
    return static_cast<std::uint8_t>(channels_.size());
  }
  std::uint32_t sampling_frequency() const override {
    return rate_;
  }

 protected:
  bool refill() override;

 private:
  Planar channels_;
  std::uint32_t rate_;
  std::size_t block_;
  std::size_t position_ = 0;
};

// Records every block it is given.
class RecordingSink final : public SampleBlockSink {
 public:
  std::expected<void, VorbisCodecError> encode_block(std::span<const std::span<const float>> channels) override;
  std::vector<Planar> blocks;
  std::size_t frames() const;
  // The blocks' samples, channel by channel, one after the other.
  Planar joined() const;
};

}  // namespace marrowkit::audio::testing

#endif  // MARROWKIT_SRC_AUDIO_TESTS_TEST_SIGNALS_H_
