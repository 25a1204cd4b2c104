// The texts of the audio kind's errors, as users see them: its own, and
// the wrapped errors' own texts.
#include "src/pack_file/audio_file/audio_file_error.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "vorbis_optimizer/sablewren.h"

namespace marrowkit {
namespace {

TEST(AudioFileError, Texts) {
  // The byte counts sit one byte off a whole MiB to pin the rounding: the estimate of 4500 MiB and
  // a byte reads 4501, the budget of 4096 MiB less a byte reads 4095, and the stack of 196 MiB and
  // a byte reads 197. Needs round up and the limit rounds down, so an estimate just over the
  // budget cannot read as equal to it. The capture pattern error comes from really optimizing an
  // empty input.
  const std::vector<std::pair<AudioFileError, std::string>> cases = {
      {AudioFileError::SignalError{audio::AudioSignalError::NoAudioTrack{}},
       "Could not find a decodable audio track. Is this file in a supported format, and its extension correct?"},
      {AudioFileError::SablewrenError{sablewren::optimize_ogg_vorbis({}, false).error()},
       "Ogg read error: No Ogg capture pattern found"},
      {AudioFileError::SablewrenError{sablewren::OptimizeOggVorbisError::too_long_for_minecraft()},
       "The Minecraft sample count limit for audio files was exceeded. Please reduce the sampling frequency or "
       "duration"},
      {AudioFileError::Io{IoError::custom(IoErrorKind::kOther, "disk on fire")}, "I/O error: disk on fire"},
      {AudioFileError::TooBigForMemory{3000000000, (std::uint64_t{4500} << 20) + 1, (std::uint64_t{4096} << 20) - 1},
       "Processing this sound file of 3000000000 bytes would take about 4501 MiB of memory, more than the 4095 MiB "
       "that sounds may take. Please shorten it or split it into several files"},
      {AudioFileError::NoDecodingThread{(std::uint64_t{196} << 20) + 1},
       "The system could not start a thread with the 197 MiB of stack that decoding this sound file takes"},
  };
  // A mismatch does not stop the loop, and the debug text tells which error it was.
  for (const auto& [error, text] : cases) EXPECT_EQ(error.text(), text) << error.debug_text();
  // Debug texts keep plain byte counts; three different values would show up swapped fields.
  EXPECT_EQ(AudioFileError(AudioFileError::TooBigForMemory{1, 2, 3}).debug_text(),
            "TooBigForMemory { file_size: 1, estimate: 2, budget: 3 }");
  EXPECT_EQ(AudioFileError(AudioFileError::NoDecodingThread{4}).debug_text(), "NoDecodingThread { stack_bytes: 4 }");
}

}  // namespace
}  // namespace marrowkit
