/*
 * Turns decoding failures into one value made of a kind and a detail, and renders that value as
 * text. The kind is settled when the error is made; text() and debug_text() later switch on it
 * alone, so sorting a code differently changes the wording around the detail, not the detail
 * itself.
 */
#include "src/audio/decoding_error.h"

#include <cerrno>
#include <string>

extern "C" {
#include <libavutil/error.h>
}

namespace marrowkit::audio {

DecodingError DecodingError::no_format_reader() {
  return DecodingError(Kind::kUnsupported, "core (probe): no suitable format reader found");
}

DecodingError DecodingError::unsupported_codec() {
  return DecodingError(Kind::kUnsupported, "core (codec):unsupported codec");
}

DecodingError DecodingError::from_ffmpeg(int code, std::string_view function) {
  char message[AV_ERROR_MAX_STRING_SIZE] = {};
  // av_strerror writes a generic message even for a code it does not know, so its result needs no
  // check.
  av_strerror(code, message, sizeof message);
  std::string detail = std::string(message) + " (" + std::string(function) + ")";
  // The fallback for a code that matches no branch below, such as AVERROR(EIO): text() then shows
  // the detail with no prefix.
  Kind kind = Kind::kIo;
  if (code == AVERROR_INVALIDDATA || code == AVERROR_BUG || code == AVERROR_BUG2 || code == AVERROR_STREAM_NOT_FOUND) {
    kind = Kind::kMalformedStream;
  } else if (code == AVERROR_PATCHWELCOME || code == AVERROR(ENOSYS) || code == AVERROR_DECODER_NOT_FOUND ||
             code == AVERROR_DEMUXER_NOT_FOUND) {
    kind = Kind::kUnsupported;
  } else if (code == AVERROR(ENOMEM)) {
    kind = Kind::kLimitReached;
  } else if (code == AVERROR(ESPIPE)) {
    kind = Kind::kSeek;
  }
  return DecodingError(kind, std::move(detail));
}

std::string DecodingError::text() const {
  switch (kind_) {
    case Kind::kIo:
      return detail_;
    case Kind::kMalformedStream:
      return "malformed stream: " + detail_;
    case Kind::kSeek:
      return "seek error: " + detail_;
    case Kind::kUnsupported:
      return "unsupported feature: " + detail_;
    case Kind::kLimitReached:
      return "limit reached: " + detail_;
    case Kind::kResetRequired:
      return "decoder needs to be reset";
  }
  // Every enumerator returns above, so this line only serves a value outside the enumeration.
  return detail_;
}

std::string DecodingError::debug_text() const {
  switch (kind_) {
    case Kind::kIo:
      return "IoError(" + detail_ + ")";
    case Kind::kMalformedStream:
      return "DecodeError(" + detail_ + ")";
    case Kind::kSeek:
      return "SeekError(" + detail_ + ")";
    case Kind::kUnsupported:
      return "Unsupported(" + detail_ + ")";
    case Kind::kLimitReached:
      return "LimitError(" + detail_ + ")";
    case Kind::kResetRequired:
      return "ResetRequired";
  }
  return detail_;
}

}  // namespace marrowkit::audio
