// Sablewren: the lossless Ogg Vorbis stream optimizer.
//
//   auto optimized = sablewren::optimize_ogg_vorbis(file_bytes, obfuscate);
//   if (!optimized) report(optimized.error().text());
//
// optimize_ogg_vorbis() takes a whole Ogg file in memory and returns a new
// one whose Vorbis audio decodes to exactly the same samples: every
// codebook is re-fitted to the entries the file uses (optimal Huffman
// codes, at most 32 bits per codeword), the comment header is emptied
// (no user comments, an empty vendor string), the pages are packed anew
// (the identification header alone on the first page, the comment and
// setup headers on the next, then audio pages of 255 lacing values, the
// last one with the end-of-stream flag), the output streams get random
// serial numbers, and granule positions count from the first decoded
// sample, keeping the input's trimming of the end. Streams that are not
// Vorbis are dropped; chained Vorbis streams are all kept.
//
// With `obfuscate`, the output also carries the Ogg obfuscation (see
// RemuxSettings::ogg_obfuscation), which some players refuse.
//
// Errors:
//   - TooLongForMinecraft: a stream is longer than the 2^31 samples the
//     game plays (an output granule position of 2^31 or more);
//   - TwoPassOptimization: the file could not be read or optimized; it
//     wraps the RemuxError, whose text says why: an Ogg read error (no
//     capture pattern, a bad checksum, a page cut short, ...), a Vorbis
//     optimization error (a malformed header or packet), grouped streams
//     or a reused stream serial, or no Vorbis stream at all.
//
// Thread-safe: calls share nothing, so files may be optimized on several
// threads at once. The call allocates the output and a few work buffers;
// its time grows linearly with the file.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SABLEWREN_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SABLEWREN_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vorbis_optimizer/src/remuxer/ogg_to_ogg.h"
#include "vorbis_optimizer/src/remuxer/remux_error.h"

namespace sablewren {

class OptimizeOggVorbisError {
 public:
  // The remuxer failed; the text is the RemuxError's own, without a prefix.
  struct TwoPassOptimization {
    RemuxError error;
  };
  // "The Minecraft sample count limit for audio files was exceeded. Please
  // reduce the sampling frequency or duration".
  struct TooLongForMinecraft {};
  using Value = std::variant<TwoPassOptimization, TooLongForMinecraft>;

  template <typename Alternative>
  requires std::is_constructible_v<Value, Alternative> OptimizeOggVorbisError(Alternative alternative)
      : value_(std::move(alternative)) {}

  const Value& value() const {
    return value_;
  }
  template <typename Alternative>
  bool is() const {
    return std::holds_alternative<Alternative>(value_);
  }

  std::string text() const;
  // "TwoPassOptimization(<the RemuxError's debug form>)" or
  // "TooLongForMinecraft".
  std::string debug_text() const;

 private:
  Value value_;
};

// The optimized file. `data` is not kept after the call returns.
std::expected<std::vector<std::uint8_t>, OptimizeOggVorbisError> optimize_ogg_vorbis(std::span<const std::uint8_t> data,
                                                                                     bool obfuscate);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SABLEWREN_H_
