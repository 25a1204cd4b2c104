// RemuxError: why an Ogg-to-Ogg remux run failed.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_REMUX_ERROR_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_REMUX_ERROR_H_

#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "src/util/io_error.h"
#include "vorbis_optimizer/src/ogg/page_reader.h"
#include "vorbis_optimizer/src/vorbis/error.h"

namespace sablewren {

class RemuxError {
 public:
  // The input's pages could not be read: "Ogg read error: " and the
  // reader's text.
  struct OggError {
    OggReadError error;
  };
  // A Vorbis stream could not be optimized: "Vorbis optimization error: "
  // and the optimizer's text.
  struct OptimizerError {
    VorbisOptimizerError error;
  };
  // Two Vorbis streams at once (grouped), or a stream that reuses the
  // serial of an earlier one: "Remuxing Ogg bitstreams with grouped logical
  // bitstreams is not supported".
  struct UnsupportedStreamMultiplexing {};
  // The input holds no Vorbis stream: "No Vorbis bitstream found. Is this
  // Ogg Vorbis data?".
  struct NoVorbisStreamFound {};
  // Writing the output failed: "I/O error: " and the error's text. Never
  // raised for output in memory.
  struct IoError {
    marrowkit::IoError error;
  };
  using Value = std::variant<OggError, OptimizerError, UnsupportedStreamMultiplexing, NoVorbisStreamFound, IoError>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> RemuxError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  template <typename Alternative>
  bool is() const {
    return std::holds_alternative<Alternative>(value_);
  }

  // The text users see.
  std::string text() const;
  // The variant name, with the carried error's debug form in parentheses.
  std::string debug_text() const;

 private:
  Value value_;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_REMUX_ERROR_H_
