// Transcoding over a folder of real sounds, named by the environment
// variable MARROWKIT_SOUND_CORPUS (skipped without it; scripts/fetch-test-data
// sounds fetches one): every *.ogg, *.oga and *.wav file below it is
// transcoded with default settings, the result must decode with oggdec,
// and its duration must match the input's as ffprobe reads it. The
// freedesktop camera-shutter sound, stereo at 96 kHz, is checked on its
// own: its first chunk resamples to no frames at all.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "src/audio/audio_signal_processor.h"
#include "src/audio/tests/test_signals.h"
#include "testing/command.h"
#include "testing/corpus_files.h"
#include "testing/files.h"
#include "testing/temp_dir.h"

namespace marrowkit::audio {
namespace {

namespace fs = std::filesystem;
using marrowkit::testing::run_command;
using marrowkit::testing::shell_quote;

double duration_of(const fs::path& file) {
  const auto result = run_command("ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 " +
                                  shell_quote(file.string()));
  EXPECT_EQ(result.exit_status, 0) << file;
  return std::atof(result.output.c_str());
}

TEST(AudioCorpus, EveryFileTranscodesToItsDuration) {
  const auto root = marrowkit::testing::corpus_root("MARROWKIT_SOUND_CORPUS");
  if (!root) GTEST_SKIP() << root.error();

  const marrowkit::testing::TempDir scratch;
  std::size_t files = 0;
  double audio_seconds = 0.0;
  double transcode_seconds = 0.0;
  double largest_difference = 0.0;
  std::uintmax_t input_bytes = 0;
  std::uintmax_t output_bytes = 0;
  for (const fs::path& path : marrowkit::testing::corpus_files(*root, {".ogg", ".oga", ".wav"},
                                                               fs::directory_options::follow_directory_symlink)) {
    SCOPED_TRACE(path.string());
    const auto input = marrowkit::testing::read_file(path);

    const auto start = std::chrono::steady_clock::now();
    auto signal = process_audio_signal(input, path.extension() != ".wav", {});
    ASSERT_TRUE(signal.has_value()) << signal.error().text();
    auto ogg = signal->encoder.finish();
    ASSERT_TRUE(ogg.has_value()) << ogg.error().text();
    transcode_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const fs::path encoded = scratch.path() / "out.ogg";
    const fs::path decoded = scratch.path() / "out.wav";
    marrowkit::testing::write_file(encoded, *ogg);
    const auto oggdec =
        run_command("oggdec --quiet -o " + shell_quote(decoded.string()) + " " + shell_quote(encoded.string()));
    ASSERT_EQ(oggdec.exit_status, 0);

    const double expected = duration_of(path);
    const double got = duration_of(decoded);
    // The resampler's last transform and the zero padding of the last chunk
    // cost at most a few milliseconds.
    EXPECT_NEAR(got, expected, 0.015);
    largest_difference = std::max(largest_difference, std::abs(got - expected));
    ++files;
    audio_seconds += expected;
    input_bytes += input.size();
    output_bytes += ogg->size();
  }
  ASSERT_GT(files, 0u);
  std::cout << files << " files, " << audio_seconds << " s of sound, " << input_bytes << " bytes in, " << output_bytes
            << " bytes out; transcoded in " << transcode_seconds << " s (" << audio_seconds / transcode_seconds
            << "x real time); largest duration difference " << largest_difference * 1000.0 << " ms\n";
}

TEST(AudioCorpus, StereoAt96KilohertzKeepsItsFullDuration) {
  const auto root = marrowkit::testing::corpus_root("MARROWKIT_SOUND_CORPUS");
  if (!root) GTEST_SKIP() << root.error();
  const std::vector<fs::path> found = marrowkit::testing::corpus_files(
      *root, [](const fs::path& path) { return path.filename() == "camera-shutter.oga"; },
      fs::directory_options::follow_directory_symlink);
  if (found.empty()) GTEST_SKIP() << "no camera-shutter.oga in the corpus";
  const fs::path& shutter = found.back();

  const auto input = marrowkit::testing::read_file(shutter);
  auto signal = process_audio_signal(input, true, {});
  ASSERT_TRUE(signal.has_value()) << signal.error().text();
  auto ogg = signal->encoder.finish();
  ASSERT_TRUE(ogg.has_value());
  auto decoded = testing::decode_ogg(*ogg);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->channels, 2);
  EXPECT_EQ(decoded->rate, 40050);
  const double expected = duration_of(shutter);
  const double got = static_cast<double>(decoded->frames()) / 40050.0;
  EXPECT_NEAR(got, expected, 0.015);
  std::cout << "camera-shutter.oga: " << expected << " s at 96000 Hz in, " << got << " s at 40050 Hz out\n";
}

}  // namespace
}  // namespace marrowkit::audio
