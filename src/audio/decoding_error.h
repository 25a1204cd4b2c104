// DecodingError: a failure of FFmpeg, the framework that decodes every
// input but Ogg Vorbis (MP3, FLAC, WAV, ADTS AAC and MP4 audio). Its text
// is the kind's prefix followed by a detail (FFmpeg's own message and the
// call that failed).
#ifndef MARROWKIT_SRC_AUDIO_DECODING_ERROR_H_
#define MARROWKIT_SRC_AUDIO_DECODING_ERROR_H_

#include <string>
#include <string_view>

namespace marrowkit::audio {

class DecodingError {
 public:
  enum class Kind {
    kIo,               // text: the detail alone
    kMalformedStream,  // "malformed stream: " + detail
    kSeek,             // "seek error: " + detail
    kUnsupported,      // "unsupported feature: " + detail
    kLimitReached,     // "limit reached: " + detail
    kResetRequired,    // "decoder needs to be reset"
  };

  DecodingError(Kind kind, std::string detail) : kind_(kind), detail_(std::move(detail)) {}

  // No demuxer of the allowed formats recognises the content.
  static DecodingError no_format_reader();
  // The track's codec is not among the allowed decoders.
  static DecodingError unsupported_codec();
  // The error of FFmpeg result `code` (an AVERROR value) from `function`.
  static DecodingError from_ffmpeg(int code, std::string_view function);

  Kind kind() const {
    return kind_;
  }
  const std::string& detail() const {
    return detail_;
  }
  std::string text() const;
  std::string debug_text() const;

  friend bool operator==(const DecodingError&, const DecodingError&) = default;

 private:
  Kind kind_;
  std::string detail_;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_DECODING_ERROR_H_
