// AudioSignalError: why a sound could not be transcoded into Ogg Vorbis:
// its decoding, the checks of its format, the set-up of the encoder, the
// signal conditioning or the encoding. Its text is what the user sees for
// the failed file: one sentence without a final full stop, a wrapped
// error's text after the variant's prefix.
#ifndef MARROWKIT_SRC_AUDIO_AUDIO_SIGNAL_ERROR_H_
#define MARROWKIT_SRC_AUDIO_AUDIO_SIGNAL_ERROR_H_

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/audio/decoding_error.h"
#include "src/audio/resample_error.h"
#include "src/audio/vorbis_codec_error.h"

namespace marrowkit::audio {

class AudioSignalError {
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
  // The pitch to shift by is not a finite number from 1/64 to 64.
  struct InvalidTargetPitch {
    float target_pitch;
  };

  // The two sampling-frequency alternatives come last: placed before the
  // others, g++ 12 at -O3 takes their moves for reads of uninitialized
  // bytes (a false -Wmaybe-uninitialized).
  using Value = std::variant<AudioDecoding, Vorbis, NoAudioTrack, UnsupportedChannelCount, UnknownSamplingFrequency,
                             InvalidTargetBitrate, ResamplingFailure, InvalidTargetPitch,
                             InvalidSourceSamplingFrequency, InvalidTargetSamplingFrequency>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> AudioSignalError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }

  std::string text() const;
  // The variant name with its payload in parentheses, or with its fields in
  // braces for the two sampling-frequency variants and the pitch.
  std::string debug_text() const;

 private:
  Value value_;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_AUDIO_SIGNAL_ERROR_H_
