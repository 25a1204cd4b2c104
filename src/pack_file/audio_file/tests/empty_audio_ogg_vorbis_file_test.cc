// The built-in empty Ogg Vorbis file: valid page checksums, the layout
// decoders expect, and accepted by ogginfo, oggdec and vorbisfile as a
// sound of no samples.
#include "src/pack_file/audio_file/empty_audio_ogg_vorbis_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "testing/command.h"
#include "testing/files.h"
#include "testing/sounds.h"
#include "testing/temp_dir.h"
#include "vorbis_optimizer/src/ogg/crc32.h"

namespace marrowkit {
namespace {

using testing::run_command;
using testing::shell_quote;

std::uint32_t stored_crc(std::span<const std::uint8_t> page) {
  return static_cast<std::uint32_t>(page[22]) | static_cast<std::uint32_t>(page[23]) << 8 |
         static_cast<std::uint32_t>(page[24]) << 16 | static_cast<std::uint32_t>(page[25]) << 24;
}

// The page's CRC-32 computed with its checksum field zeroed.
std::uint32_t computed_crc(std::span<const std::uint8_t> page) {
  std::vector<std::uint8_t> zeroed(page.begin(), page.end());
  for (int i = 22; i < 26; ++i) zeroed[static_cast<std::size_t>(i)] = 0;
  return sablewren::ogg_crc32(0, zeroed);
}

TEST(EmptyAudioOggVorbisFile, TwoPagesWithValidChecksums) {
  const std::span<const std::uint8_t> file(kEmptyAudioOggVorbisFile);
  // Page 0: 27 header bytes, 1 lacing value, the 30-byte identification
  // header. Page 1: 27 header bytes, 2 lacing values, 16 + 50 bytes.
  const auto first = file.subspan(0, 58);
  const auto second = file.subspan(58);
  ASSERT_EQ(second.size(), 95u);
  EXPECT_EQ(first[26], 1);
  EXPECT_EQ(first[27], 30);
  EXPECT_EQ(second[26], 2);
  EXPECT_EQ(second[27] + second[28], 66);
  EXPECT_EQ(first[5], 0x02) << "beginning of stream";
  EXPECT_EQ(second[5], 0x04) << "end of stream";
  EXPECT_EQ(stored_crc(first), computed_crc(first));
  EXPECT_EQ(stored_crc(second), computed_crc(second));
  EXPECT_EQ(stored_crc(first), 0x6258614Bu);
  EXPECT_EQ(stored_crc(second), 0x19CC1A81u);
}

TEST(EmptyAudioOggVorbisFile, DecodersAcceptItAsNoSamples) {
  const testing::TempDir dir;
  const auto ogg = dir.path() / "empty.ogg";
  const auto wav = dir.path() / "empty.wav";
  testing::write_file(ogg, kEmptyAudioOggVorbisFile);

  const auto info = run_command("ogginfo " + shell_quote(ogg.string()) + " 2>&1");
  EXPECT_EQ(info.exit_status, 0) << info.output;
  EXPECT_EQ(info.output.find("WARNING"), std::string::npos) << info.output;
  EXPECT_EQ(info.output.find("ERROR"), std::string::npos) << info.output;
  EXPECT_NE(info.output.find("Vorbis headers parsed"), std::string::npos) << info.output;

  const auto decode =
      run_command("oggdec --quiet -o " + shell_quote(wav.string()) + " " + shell_quote(ogg.string()) + " 2>&1");
  EXPECT_EQ(decode.exit_status, 0) << decode.output;
  // A WAV header and no samples.
  EXPECT_EQ(testing::read_file(wav).size(), 44u);

  const auto decoded = testing::decode_ogg(kEmptyAudioOggVorbisFile);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->channels, 1);
  EXPECT_EQ(decoded->rate, 1);
  EXPECT_EQ(decoded->frames(), 0u);
}

}  // namespace
}  // namespace marrowkit
