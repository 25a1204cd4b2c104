// OggToOggRemuxer: an Ogg file in memory into a new Ogg file whose Vorbis
// streams carry the same audio in fewer bits. The input is read twice: the
// first pass finds the Vorbis streams and lets each stream's optimizer
// parse its headers and count codebook entries; the second lets it rewrite
// every packet and packs the packets into new pages. Streams that are not
// Vorbis are dropped. Every packet the optimizer keeps becomes one output
// packet, in input order; page boundaries, serial numbers and granule
// positions are the remuxer's own.
//
// Output pages: the identification header alone on the first page of a
// stream, the comment and setup headers on the next, then audio pages of
// 255 lacing values, the last one ending with the stream's last packet and
// carrying the end-of-stream flag.
//
// A run is single-threaded and keeps no state after it returns; runs on
// different threads do not share anything.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_OGG_TO_OGG_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_OGG_TO_OGG_H_

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "vorbis_optimizer/src/remuxer/remux_error.h"
#include "vorbis_optimizer/src/vorbis/header_settings.h"

namespace sablewren {

struct RemuxSettings {
  // The Ogg obfuscation: exactly three changes. The identification
  // header's maximum, nominal and minimum bitrates become -1; its page
  // carries the stream's serial plus 1 (a beginning-of-stream page of its
  // own), so the stream's own serial begins on the comment and setup
  // header page; every packet's granule position is XORed with 2^63.
  bool ogg_obfuscation = false;
  // The serial of the first output stream; stream i gets this plus i times
  // the serial step (1).
  std::uint32_t first_stream_serial = 0;
  // Moves the first serial by a random 32-bit offset and uses a random odd
  // step of 1 to 31.
  bool random_stream_serials = true;
  // Output granule positions count from the first decoded sample, without
  // the input's start offset.
  bool discard_start_sample_offset = true;
  // An input without a Vorbis stream fails with NoVorbisStreamFound
  // (otherwise it gives an empty output).
  bool require_vorbis_stream = true;
  // What becomes of the comment header.
  VorbisHeaderSettings header_settings{UserCommentPolicy::kDrop, VendorStringPolicy::kClear};
};

struct RemuxOutcome {
  // An output audio packet's granule position was 2^31 or more, which the
  // game does not play.
  bool sample_limit_exceeded = false;
};

class OggToOggRemuxer {
 public:
  // Appends the output to `output`, which is complete only on success.
  static std::expected<RemuxOutcome, RemuxError> remux(const RemuxSettings& settings,
                                                       std::span<const std::uint8_t> input,
                                                       std::vector<std::uint8_t>& output);
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_OGG_TO_OGG_H_
