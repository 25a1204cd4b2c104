// VorbisCodecError: a failure of the Vorbis layer: a libogg, libvorbis,
// libvorbisenc or vorbisfile call that returned a negative code, an Ogg
// Vorbis input that goes on with a second chained logical stream, or an
// integer that does not fit the signed 32-bit parameters of those
// libraries. A plain value; nothing is logged where it arises.
#ifndef MARROWKIT_SRC_AUDIO_VORBIS_CODEC_ERROR_H_
#define MARROWKIT_SRC_AUDIO_VORBIS_CODEC_ERROR_H_

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace marrowkit::audio {

class VorbisCodecError {
 public:
  // A call returned `code` (negative). `library` and `function` are static
  // texts: "libogg", "libvorbis", "libvorbisenc" or "vorbisfile", and the C
  // function's name.
  struct Library {
    std::string_view library;
    std::string_view function;
    int code;
    friend bool operator==(const Library&, const Library&) = default;
  };
  struct ChainedStream {
    friend bool operator==(const ChainedStream&, const ChainedStream&) = default;
  };
  struct OutOfRange {
    friend bool operator==(const OutOfRange&, const OutOfRange&) = default;
  };
  using Value = std::variant<Library, ChainedStream, OutOfRange>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> VorbisCodecError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  // E.g. "Library error: libvorbisenc error calling vorbis_encode_init:
  // OV_EIMPL: not implemented. Maybe try other parameters?".
  std::string text() const;
  // The variant name with its payload in parentheses.
  std::string debug_text() const;

  friend bool operator==(const VorbisCodecError&, const VorbisCodecError&) = default;

 private:
  Value value_;
};

// The name libvorbis's header gives a result code, followed for every code
// but -1 (OV_FALSE) by ": " and a description; "Other: " and the number for
// a code the header does not name.
std::string vorbis_code_text(int code);

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_VORBIS_CODEC_ERROR_H_
