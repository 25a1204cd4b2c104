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
// With `obfuscate`, the output also carries the Ogg obfuscation, which
// some players refuse: the identification header's bitrates become -1,
// its page carries the stream's serial plus 1 (a stream of its own), and
// every granule position is XORed with 2^63.
//
// Thread-safe: calls share nothing, so files may be optimized on several
// threads at once. The call allocates the output and a few work buffers;
// its time grows linearly with the file. Log records go through the
// logging facade under the targets sablewren::remuxer::ogg_to_ogg,
// sablewren::vorbis::optimizer (and targets below it) and
// sablewren::vorbis::codebook.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SABLEWREN_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SABLEWREN_H_

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sablewren {

// Why optimize_ogg_vorbis() gave no file. Its text is the sentence a user
// sees; debug_text() names the variant with what it carries.
class OptimizeOggVorbisError {
 public:
  enum class Variant {
    // The file could not be read or optimized. The text, without a prefix
    // of its own, says why: an Ogg read error (no capture pattern, a bad
    // checksum, a page cut short, ...), a Vorbis optimization error (a
    // malformed header or packet), grouped streams or a reused stream
    // serial, or no Vorbis stream at all.
    kTwoPassOptimization,
    // A stream is longer than the 2^31 samples the game plays (an output
    // granule position of 2^31 or more): "The Minecraft sample count limit
    // for audio files was exceeded. Please reduce the sampling frequency
    // or duration".
    kTooLongForMinecraft,
  };

  // `text` and `debug_text` are those of the failure of the two passes.
  static OptimizeOggVorbisError two_pass_optimization(std::string text, std::string_view debug_text);
  static OptimizeOggVorbisError too_long_for_minecraft();

  Variant variant() const {
    return variant_;
  }
  const std::string& text() const {
    return text_;
  }
  // "TwoPassOptimization(OggError(NoCapturePattern))", ...,
  // "TooLongForMinecraft".
  const std::string& debug_text() const {
    return debug_text_;
  }

 private:
  OptimizeOggVorbisError(Variant variant, std::string text, std::string debug_text)
      : variant_(variant), text_(std::move(text)), debug_text_(std::move(debug_text)) {}

  Variant variant_;
  std::string text_;
  std::string debug_text_;
};

// The optimized file. `data` is not kept after the call returns.
std::expected<std::vector<std::uint8_t>, OptimizeOggVorbisError> optimize_ogg_vorbis(std::span<const std::uint8_t> data,
                                                                                     bool obfuscate);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SABLEWREN_H_
