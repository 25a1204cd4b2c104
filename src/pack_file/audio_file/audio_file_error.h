// AudioFileError: why the audio kind gave no entry for a sound file: its signal
// could not be transcoded (or an untranscoded Ogg Vorbis file declares more
// than two channels), Sablewren could not optimize it, the file could not be
// read, processing it would take more memory than sounds may, or the system
// refused the thread it was to be decoded on. Its text is what the user sees
// for the failed file: one sentence without a final full stop; a wrapped error
// gives its own text.
#ifndef MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_AUDIO_FILE_ERROR_H_
#define MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_AUDIO_FILE_ERROR_H_

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/audio/audio_signal_error.h"
#include "src/util/io_error.h"
#include "vorbis_optimizer/sablewren.h"

namespace marrowkit {

class AudioFileError {
 public:
  // The error's own text.
  struct SignalError {
    audio::AudioSignalError error;
  };
  // The error's own text.
  struct SablewrenError {
    sablewren::OptimizeOggVorbisError error;
  };
  // "I/O error: " + the error's text.
  struct Io {
    IoError error;
  };
  // The memory that processing the sound file is estimated to take
  // (bytes) is more than the whole budget of memory for sounds.
  struct TooBigForMemory {
    std::uint64_t file_size;
    std::uint64_t estimate;
    std::uint64_t budget;
  };

  // The system could not start a thread with the stack (bytes) that
  // libvorbis needs to decode the file.
  struct NoDecodingThread {
    std::uint64_t stack_bytes;
  };

  using Value = std::variant<SignalError, SablewrenError, Io, TooBigForMemory, NoDecodingThread>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> AudioFileError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }

  std::string text() const;
  // A wrapped error's debug form; "Io(" + the error's text + ")"; the
  // memory estimate's or the stack's fields in braces.
  std::string debug_text() const;

 private:
  Value value_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_AUDIO_FILE_AUDIO_FILE_ERROR_H_
