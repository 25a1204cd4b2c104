// Transcoding speed: ten seconds of stereo sound (tones and noise) from a
// 16-bit WAV in memory to Ogg Vorbis with default settings (quality 0.025,
// 40050 Hz), with and without resampling, against oggenc encoding the same
// file at the same quality, channel count and sampling frequency. With
// MARROWKIT_SOUND_CORPUS set, the same comparison runs over the WAV files
// below that folder. The audio_s counter is seconds of sound per second:
// the real-time factor.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "src/audio/audio_signal_processor.h"
#include "testing/command.h"
#include "testing/corpus_files.h"
#include "testing/files.h"
#include "testing/sounds.h"
#include "testing/temp_dir.h"

namespace marrowkit::audio {
namespace {

namespace files = marrowkit::testing;

constexpr double kSeconds = 10.0;

// A stereo WAV of kSeconds: a chord whose notes come and go, and some
// noise, so the encoder has work like music gives it.
std::vector<std::uint8_t> music_like_wav(std::uint32_t rate) {
  const auto frames = static_cast<std::size_t>(kSeconds * rate);
  testing::Planar channels(2, std::vector<float>(frames));
  std::mt19937 random(1);
  std::normal_distribution<float> noise(0.0f, 0.02f);
  const double notes[] = {220.0, 277.18, 329.63, 440.0, 554.37};
  for (std::size_t i = 0; i < frames; ++i) {
    const double t = static_cast<double>(i) / rate;
    for (std::size_t channel = 0; channel < 2; ++channel) {
      double sample = noise(random);
      for (int n = 0; n < 5; ++n) {
        const double envelope =
            0.5 + 0.5 * std::sin(2.0 * std::numbers::pi * (0.3 + 0.1 * n) * t + static_cast<double>(channel));
        sample += 0.12 * envelope *
                  std::sin(2.0 * std::numbers::pi * notes[n] * (1.0 + 0.002 * static_cast<double>(channel)) * t);
      }
      channels[channel][i] = static_cast<float>(sample);
    }
  }
  return testing::wav_file(channels, rate);
}

void BM_Transcode(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  const std::vector<std::uint8_t> wav = music_like_wav(rate);
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto signal = process_audio_signal(wav, false, {});
    if (!signal) {
      state.SkipWithError(signal.error().text().c_str());
      return;
    }
    auto ogg = signal->encoder.finish();
    bytes = ogg->size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["audio_s"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ogg_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Transcode)->Arg(44100)->Arg(40050)->Unit(benchmark::kMillisecond)->UseRealTime();

// oggenc -q 0.25 is Vorbis quality 0.025; it resamples 44.1 kHz input to
// 40050 Hz with its own resampler.
void BM_Oggenc(benchmark::State& state) {
  const auto rate = static_cast<std::uint32_t>(state.range(0));
  const files::TempDir dir;
  const auto in = dir.path() / "in.wav";
  const auto out = dir.path() / "out.ogg";
  files::write_file(in, music_like_wav(rate));
  std::string command = "oggenc --quiet -q 0.25";
  if (rate != 40050) command += " --resample 40050";
  command += " -o " + files::shell_quote(out.string()) + " " + files::shell_quote(in.string());
  for (auto _ : state) {
    if (files::run_command(command).exit_status != 0) {
      state.SkipWithError("oggenc failed");
      return;
    }
  }
  state.counters["audio_s"] = benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["ogg_bytes"] = static_cast<double>(files::read_file(out).size());
}
BENCHMARK(BM_Oggenc)->Arg(44100)->Arg(40050)->Unit(benchmark::kMillisecond)->UseRealTime();

// A WAV file of the corpus with what its header says.
struct CorpusWav {
  std::filesystem::path path;
  std::vector<std::uint8_t> bytes;
  std::uint32_t channels;
  std::uint32_t rate;
  double seconds;
};

std::uint32_t le(const std::vector<std::uint8_t>& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = (value << 8) | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

const std::vector<CorpusWav>& corpus_wavs() {
  static const std::vector<CorpusWav> wavs = [] {
    std::vector<CorpusWav> found;
    const auto root = files::corpus_root("MARROWKIT_SOUND_CORPUS");
    if (!root) return found;
    for (const std::filesystem::path& path :
         files::corpus_files(*root, {".wav"}, std::filesystem::directory_options::follow_directory_symlink)) {
      auto bytes = files::read_file(path);
      // Plain 44-byte PCM headers only: enough to know the format.
      if (bytes.size() < 44 || le(bytes, 20, 2) != 1) continue;
      const std::uint32_t channels = le(bytes, 22, 2);
      const std::uint32_t rate = le(bytes, 24, 4);
      const std::uint32_t byte_rate = le(bytes, 28, 4);
      if (channels == 0 || channels > 2 || byte_rate == 0) continue;
      const double seconds = static_cast<double>(le(bytes, 40, 4)) / byte_rate;
      found.push_back({path, std::move(bytes), channels, rate, seconds});
    }
    return found;
  }();
  return wavs;
}

double corpus_seconds() {
  double seconds = 0.0;
  for (const auto& wav : corpus_wavs()) seconds += wav.seconds;
  return seconds;
}

void BM_TranscodeCorpusWavs(benchmark::State& state) {
  if (corpus_wavs().empty()) {
    state.SkipWithError("MARROWKIT_SOUND_CORPUS is not set or holds no WAV file");
    return;
  }
  for (auto _ : state) {
    for (const auto& wav : corpus_wavs()) {
      auto signal = process_audio_signal(wav.bytes, false, {});
      if (!signal) {
        state.SkipWithError(signal.error().text().c_str());
        return;
      }
      benchmark::DoNotOptimize(signal->encoder.finish());
    }
  }
  state.counters["audio_s"] = benchmark::Counter(corpus_seconds(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_TranscodeCorpusWavs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The default settings' output format: quality 0 and 32000 Hz for mono,
// 0.025 and 40050 Hz for stereo, never above the input's frequency.
void BM_OggencCorpusWavs(benchmark::State& state) {
  if (corpus_wavs().empty()) {
    state.SkipWithError("MARROWKIT_SOUND_CORPUS is not set or holds no WAV file");
    return;
  }
  const files::TempDir dir;
  const auto out = files::shell_quote((dir.path() / "out.ogg").string());
  std::vector<std::string> commands;
  for (const auto& wav : corpus_wavs()) {
    const std::uint32_t target = std::min<std::uint32_t>(wav.channels == 1 ? 32000 : 40050, wav.rate);
    std::string command = wav.channels == 1 ? "oggenc --quiet -q 0" : "oggenc --quiet -q 0.25";
    if (target != wav.rate) command += " --resample " + std::to_string(target);
    commands.push_back(command + " -o " + out + " " + files::shell_quote(wav.path.string()));
  }
  for (auto _ : state) {
    for (const auto& command : commands) {
      if (files::run_command(command).exit_status != 0) {
        state.SkipWithError("oggenc failed");
        return;
      }
    }
  }
  state.counters["audio_s"] = benchmark::Counter(corpus_seconds(), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_OggencCorpusWavs)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace marrowkit::audio

BENCHMARK_MAIN();
