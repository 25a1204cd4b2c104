// AudioFileError: why a sound file could not be turned into Ogg Vorbis:
// its decoding, the checks of its format, the set-up of the encoder, the
// signal conditioning, the encoding, the lossless optimization that
// follows, or reading the file. Its text is what the user sees for the
// failed file: one sentence without a final full stop, a wrapped error's
// text after the variant's prefix.
#ifndef MARROWKIT_SRC_AUDIO_AUDIO_FILE_ERROR_H_
#define MARROWKIT_SRC_AUDIO_AUDIO_FILE_ERROR_H_

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/audio/decoding_error.h"
#include "src/audio/resample_error.h"
#include "src/audio/vorbis_codec_error.h"
#include "src/util/io_error.h"

namespace marrowkit::audio {

class AudioFileError {
 public:
  // "FFmpeg decoding error: " + the error's text.
  struct AudioDecoding {
    DecodingError error;
  };
  // "Vorbis error: " + the error's text.
  struct Vorbis {
    VorbisCodecError error;
  };
  struct NoAudioTrack {};
  struct UnsupportedChannelCount {};
  struct UnknownSamplingFrequency {};
  // The input's sampling frequency (Hz) is above the highest one resampled.
  struct InvalidSourceSamplingFrequency {
    std::uint32_t sampling_frequency;
  };
  // The requested output sampling frequency (Hz) is above that bound.
  struct InvalidTargetSamplingFrequency {
    std::uint32_t sampling_frequency;
  };
  struct InvalidTargetBitrate {};
  // "Resample error: " + the error's text.
  struct ResamplingFailure {
    ResampleError error;
  };
  // A failure of the lossless Ogg Vorbis optimizer, shown as its own text
  // with no prefix. It holds the optimizer error's text and debugging form,
  // so that this library does not depend on the optimizer.
  struct TwoPassOptimization {
    std::string text;
    std::string debug_text;
  };
  struct TooLongForMinecraft {};
  // "I/O error: " + the error's text.
  struct Io {
    IoError error;
  };
  // The pitch to shift by is not a finite number from 1/64 to 64.
  struct InvalidTargetPitch {
    float target_pitch;
  };
  // The memory that processing the sound file is estimated to take
  // (bytes) is more than the whole budget of memory for sounds.
  struct TooBigForMemory {
    std::uint64_t file_size;
    std::uint64_t estimate;
    std::uint64_t budget;
  };

  using Value = std::variant<AudioDecoding, Vorbis, NoAudioTrack, UnsupportedChannelCount, UnknownSamplingFrequency,
                             InvalidSourceSamplingFrequency, InvalidTargetSamplingFrequency, InvalidTargetBitrate,
                             ResamplingFailure, TwoPassOptimization, TooLongForMinecraft, Io, InvalidTargetPitch,
                             TooBigForMemory>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> AudioFileError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }

  std::string text() const;
  // The variant name with its payload in parentheses, or with its fields in
  // braces for the two sampling-frequency variants, the pitch and the
  // memory estimate.
  std::string debug_text() const;

 private:
  Value value_;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_AUDIO_FILE_ERROR_H_
