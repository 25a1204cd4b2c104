/*
 * Synthesizes a repeatable test sound as a 16-bit PCM WAV file in memory and turns it into Ogg
 * Vorbis by running oggenc. The WAV bytes are written to a temporary directory, the encoder's
 * output is read back from there, and the sample values depend on the signal's fields alone.
 */
#include "vorbis_optimizer/tests/test_sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "testing/command.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace sablewren::testing {
namespace {

void append_le(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::vector<std::uint8_t> wav_of(const TestSignal& signal) {
  const auto frames = static_cast<std::uint32_t>(signal.seconds * signal.sampling_frequency);
  const auto channels = static_cast<std::uint32_t>(signal.channels);
  const auto rate = static_cast<std::uint32_t>(signal.sampling_frequency);
  // Two bytes per sample; one second of 44100 Hz stereo makes 176400 bytes.
  const std::uint32_t data_bytes = frames * channels * 2;
  std::vector<std::uint8_t> wav;
  const auto text = [&](const char* four) {
    for (int i = 0; i < 4; ++i) wav.push_back(static_cast<std::uint8_t>(four[i]));
  };
  text("RIFF");
  // The RIFF size leaves out its own 8 bytes: 36 bytes of remaining headers plus the samples.
  append_le(wav, 36 + data_bytes, 4);
  text("WAVE");
  text("fmt ");
  append_le(wav, 16, 4);
  append_le(wav, 1, 2);
  append_le(wav, channels, 2);
  append_le(wav, rate, 4);
  append_le(wav, rate * channels * 2, 4);
  append_le(wav, channels * 2, 2);
  append_le(wav, 16, 2);
  text("data");
  append_le(wav, data_bytes, 4);
  // Unsigned arithmetic wraps at 2^32, so a seed gives the same noise in every run.
  std::uint32_t noise_state = signal.seed * 2654435761u + 1;
  for (std::uint32_t frame = 0; frame < frames; ++frame) {
    const double t = frame / static_cast<double>(rate);
    for (std::uint32_t c = 0; c < channels; ++c) {
      // Each further channel is swept 1% faster, so the channels are similar but not equal.
      const double sweep = std::sin(2 * std::numbers::pi * (200 + 2000 * t / signal.seconds) * t * (1 + 0.01 * c));
      const double tones =
          0.3 * std::sin(2 * std::numbers::pi * 440 * t) + 0.2 * std::sin(2 * std::numbers::pi * 3150 * t);
      noise_state = noise_state * 1664525u + 1013904223u;
      // The upper 24 bits of the state, scaled to the range from -1 up to but not including 1.
      const double noise = (static_cast<double>(noise_state >> 8) / (1 << 24) - 0.5) * 2;
      const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 1.5 * t);
      const double value = envelope * (0.4 * sweep + tones) * (1 - signal.noise) + signal.noise * noise;
      // Clamping before scaling keeps the sample within ±30000, inside the 16-bit range.
      const auto sample = static_cast<std::int16_t>(std::lround(std::clamp(value, -1.0, 1.0) * 30000));
      append_le(wav, static_cast<std::uint16_t>(sample), 2);
    }
  }
  return wav;
}

}  // namespace

std::vector<std::uint8_t> encode_with_oggenc(const TestSignal& signal, const std::string& options) {
  marrowkit::testing::TempDir dir;
  const auto wav = dir.path() / "in.wav";
  const auto ogg = dir.path() / "out.ogg";
  marrowkit::testing::write_file(wav, wav_of(signal));
  // The options go in unquoted so that the shell splits them into arguments; the paths are quoted.
  const auto result =
      marrowkit::testing::run_command("oggenc -Q " + options + " -o " + marrowkit::testing::shell_quote(ogg.string()) +
                                      " " + marrowkit::testing::shell_quote(wav.string()) + " 2>&1");
  // EXPECT and not ASSERT, because ASSERT needs a function that returns void.
  EXPECT_EQ(result.exit_status, 0) << "oggenc failed (is vorbis-tools installed?): " << result.output;
  return marrowkit::testing::read_file(ogg);
}

}  // namespace sablewren::testing
