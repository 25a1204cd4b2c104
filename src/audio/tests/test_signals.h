// Signals and files for the audio tests: sine waves, WAV files written in
// memory, files converted by Debian's command-line tools (ffmpeg, flac,
// lame, oggenc: test dependencies, a missing tool fails the test), Ogg
// Vorbis decoded back with vorbisfile, and a source and a sink over plain
// sample arrays.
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
#include "src/audio/tests/wav_file.h"

namespace marrowkit::audio::testing {

// `frames` samples of a sine of `frequency` Hz at `rate` Hz.
std::vector<float> sine(std::size_t frames, double frequency, std::uint32_t rate, float amplitude = 0.5f);

// Runs `command` (a shell command line) with {in} and {out} replaced by
// temporary files, {in} holding `input`; returns {out}'s bytes. The
// command must exit with status 0 (checked with a gtest assertion, so a
// missing tool fails the test).
Bytes convert(std::string_view command, std::span<const std::uint8_t> input, std::string_view in_extension = "wav",
              std::string_view out_extension = "out");

struct DecodedOgg {
  int channels = 0;
  long rate = 0;
  Planar samples;
  std::size_t frames() const {
    return samples.empty() ? 0 : samples[0].size();
  }
};
// Decodes a whole Ogg Vorbis stream with vorbisfile, or gives its error
// code.
std::expected<DecodedOgg, int> decode_ogg(std::span<const std::uint8_t> ogg);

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
