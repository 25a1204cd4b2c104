// The texts of the transcoding errors, as users see them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "src/audio/audio_signal_error.h"
#include "src/audio/decoding_error.h"
#include "src/audio/vorbis_codec_error.h"

namespace marrowkit::audio {
namespace {

// Pins the text of each listed code as well as the fallback: -200 is not a listed code, so it
// comes out as its number after "Other: ". The other texts begin with the constant's name, and
// where there is an explanation it follows a colon.
TEST(VorbisCodeText, NamesEachCodeOfTheHeader) {
  const std::vector<std::pair<int, std::string>> cases = {
      {-1, "OV_FALSE"},
      {-2, "OV_EOF: stream at end of file"},
      {-3, "OV_HOLE: stream data interruption. Try repairing the stream"},
      {-128, "OV_EREAD: I/O error"},
      {-129, "OV_EFAULT: internal error"},
      {-130, "OV_EIMPL: not implemented. Maybe try other parameters?"},
      {-131, "OV_EINVAL: invalid parameter"},
      {-132, "OV_ENOTVORBIS: not Vorbis data"},
      {-133, "OV_EBADHEADER: invalid Vorbis stream header"},
      {-134, "OV_EVERSION: Vorbis version mismatch"},
      {-135, "OV_ENOTAUDIO: not audio data"},
      {-136, "OV_EBADPACKET: invalid packet"},
      {-137, "OV_EBADLINK: invalid stream"},
      {-138, "OV_ENOSEEK: not seekable"},
      {-200, "Other: -200"},
  };
  // The code is streamed into the failure message, since the loop gives the same source position
  // for each row.
  for (const auto& [code, text] : cases) EXPECT_EQ(vorbis_code_text(code), text) << code;
}

// Each row builds one variant and compares its complete text, so spacing and punctuation count as
// well as the words. Variants that wrap another error put their own prefix before the inner text:
// code -130 becomes the OV_EIMPL text, then gains the library and function names, and last "Vorbis
// error: ".
TEST(AudioSignalError, TextsOfEveryVariant) {
  // The numeric rows cover formatting at the edges. 4294967295 is the largest 32-bit unsigned
  // value and must not turn negative, a pitch of 0.0f prints as "0" without decimals, and a NaN
  // prints as "NaN", not in the lower case that printf would use.
  const std::vector<std::pair<AudioSignalError, std::string>> cases = {
      {AudioSignalError::Vorbis{VorbisCodecError::Library{"libvorbisenc", "vorbis_encode_init", -130}},
       "Vorbis error: Library error: libvorbisenc error calling vorbis_encode_init: OV_EIMPL: not implemented. Maybe "
       "try other parameters?"},
      {AudioSignalError::Vorbis{VorbisCodecError::ChainedStream{}},
       "Vorbis error: Chained Ogg Vorbis streams are not supported. Please combine them into a single logical stream"},
      {AudioSignalError::Vorbis{VorbisCodecError::OutOfRange{}},
       "Vorbis error: Integer outside of expected range: out of range integral type conversion attempted"},
      {AudioSignalError::AudioDecoding{DecodingError::no_format_reader()},
       "FFmpeg decoding error: unsupported feature: core (probe): no suitable format reader found"},
      {AudioSignalError::AudioDecoding{DecodingError::unsupported_codec()},
       "FFmpeg decoding error: unsupported feature: core (codec):unsupported codec"},
      {AudioSignalError::NoAudioTrack{},
       "Could not find a decodable audio track. Is this file in a supported format, and its extension correct?"},
      {AudioSignalError::UnsupportedChannelCount{},
       "Unknown or invalid channel count. Minecraft only supports mono and stereo sounds"},
      {AudioSignalError::UnknownSamplingFrequency{}, "Unknown sampling frequency. Is this file corrupt?"},
      {AudioSignalError::InvalidSourceSamplingFrequency{800000},
       "Tried to resample from 800000 Hz, but that frequency is too high. Please lower it"},
      {AudioSignalError::InvalidTargetSamplingFrequency{4294967295},
       "Tried to resample to 4294967295 Hz, but that frequency is too high. Please lower it"},
      {AudioSignalError::InvalidTargetBitrate{}, "An invalid target bitrate was specified in the options"},
      {AudioSignalError::ResamplingFailure{ResampleError("Cannot resample from 0 Hz to 1 Hz")},
       "Resample error: Cannot resample from 0 Hz to 1 Hz"},
      {AudioSignalError::InvalidTargetPitch{0.0f},
       "The target pitch 0 is not valid. Please use a finite number from 0.015625 (1/64) to 64"},
      {AudioSignalError::InvalidTargetPitch{std::nanf("")},
       "The target pitch NaN is not valid. Please use a finite number from 0.015625 (1/64) to 64"},
  };
  // The debug form labels a failing row, because it names the variant even when the text itself is
  // what went wrong.
  for (const auto& [error, text] : cases) EXPECT_EQ(error.text(), text) << error.debug_text();
}

// Three shapes are pinned: a variant with a named field prints it in braces, one without data
// prints its bare name, and a wrapped error nests in parentheses.
TEST(AudioSignalError, DebugFormsNameTheVariant) {
  EXPECT_EQ(AudioSignalError(AudioSignalError::InvalidSourceSamplingFrequency{800000}).debug_text(),
            "InvalidSourceSamplingFrequency { sampling_frequency: 800000 }");
  EXPECT_EQ(AudioSignalError(AudioSignalError::NoAudioTrack{}).debug_text(), "NoAudioTrack");
  // The debug form keeps the raw code -1, where text() would spell it out as OV_FALSE.
  EXPECT_EQ(AudioSignalError(AudioSignalError::Vorbis{VorbisCodecError::Library{"libogg", "ogg_stream_init", -1}})
                .debug_text(),
            "Vorbis(Library(libogg, ogg_stream_init, -1))");
}

}  // namespace
}  // namespace marrowkit::audio
