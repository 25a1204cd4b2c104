// The optimizer over a folder of real Ogg Vorbis files, named by the
// environment variable MARROWKIT_SOUND_CORPUS (skipped without it): for
// every *.ogg and *.oga file below it, each Vorbis stream, optimized,
// decodes with libvorbis to exactly the samples of the input, and its
// audio packets do not grow. Every tenth file is also re-encoded by oggenc
// with a hard bitrate maximum below what the sound needs, so that real
// sounds with packets cut short by the bitrate manager are checked too.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "testing/command.h"
#include "testing/corpus_files.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "vorbis_optimizer/src/vorbis/header_packets.h"
#include "vorbis_optimizer/tests/vorbis_reference.h"

namespace sablewren {
namespace {

using testing::Packet;

struct Totals {
  std::size_t files = 0;
  std::size_t streams = 0;
  std::uint64_t audio_in = 0;
  std::uint64_t audio_out = 0;
  std::size_t discarded = 0;
  double seconds = 0;
};

bool is_vorbis(const std::vector<Packet>& packets) {
  return !packets.empty() && parse_identification_header(packets[0]).has_value();
}

void check_file(const std::filesystem::path& path, const std::vector<std::uint8_t>& file, Totals& totals) {
  ++totals.files;
  for (const auto& stream : testing::read_ogg_packets(file)) {
    if (!is_vorbis(stream.packets)) continue;
    ++totals.streams;
    const auto start = std::chrono::steady_clock::now();
    const auto optimized = testing::optimize_packets(stream.packets);
    totals.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(optimized.has_value()) << path << ": " << optimized.error().text();
    const auto before = testing::decode_vorbis(stream.packets);
    const auto after = testing::decode_vorbis(optimized->packets);
    ASSERT_EQ(after.error, before.error) << path;
    ASSERT_EQ(after.samples.size(), before.samples.size()) << path;
    EXPECT_EQ(std::memcmp(after.samples.data(), before.samples.data(), before.samples.size() * sizeof(float)), 0)
        << path;
    const std::uint64_t in = testing::audio_bytes(stream.packets);
    const std::uint64_t out = testing::audio_bytes(optimized->packets);
    EXPECT_LE(out, in) << path;
    EXPECT_EQ(optimized->padding_holds_field, 0u) << path;
    totals.audio_in += in;
    totals.audio_out += out;
    totals.discarded += optimized->discarded;
  }
}

std::vector<std::uint8_t> reencode_managed(const std::filesystem::path& path) {
  marrowkit::testing::TempDir dir;
  const auto out = dir.path() / "managed.ogg";
  const auto result =
      marrowkit::testing::run_command("oggdec -Q -o - " + marrowkit::testing::shell_quote(path.string()) +
                                      " | oggenc -Q --managed -b 24 -M 24 --resample 22050 --downmix -o " +
                                      marrowkit::testing::shell_quote(out.string()) + " - 2>&1");
  if (result.exit_status != 0) return {};
  return marrowkit::testing::read_file(out);
}

void print(const char* what, const Totals& t) {
  std::cout << what << ": " << t.files << " files, " << t.streams << " Vorbis streams, audio packets " << t.audio_in
            << " -> " << t.audio_out << " bytes ("
            << 100.0 * static_cast<double>(t.audio_in - t.audio_out) / static_cast<double>(t.audio_in) << "% smaller), "
            << t.discarded << " packets discarded, " << static_cast<double>(t.audio_in) / (1 << 20) / t.seconds
            << " MiB/s for both passes\n";
}

TEST(VorbisOptimizerCorpus, RewrittenPacketsDecodeToTheSameSamples) {
  const auto root = marrowkit::testing::corpus_root("MARROWKIT_SOUND_CORPUS");
  if (!root) GTEST_SKIP() << root.error();
  Totals real;
  Totals managed;
  std::size_t seen = 0;
  for (const std::filesystem::path& path : marrowkit::testing::corpus_files(*root, {".ogg", ".oga"})) {
    check_file(path, marrowkit::testing::read_file(path), real);
    if (seen++ % 10 == 0) {
      const auto file = reencode_managed(path);
      if (!file.empty()) check_file(path.string() + " (re-encoded)", file, managed);
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  ASSERT_GT(real.files, 0u);
  print("Real files", real);
  if (managed.files > 0) print("Re-encoded at 24 kbit/s", managed);
}

}  // namespace
}  // namespace sablewren
