// Granulator: the granule positions of one output stream, from the block
// sizes of the packets kept and the positions of the input's pages.
//
// Pass 1 counts the packets (count_packet) and notes the page position
// after the first counted audio packet that ends a page. Pass 2 asks for
// each written packet's position in order (next_granule_position). The
// output counts samples from the first decoded sample (or, without
// discarding the start offset, from the input's own origin), and keeps the
// input's trimming of the last page where it is plausible. Every sum of
// untrusted positions saturates at the 64-bit limits.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_GRANULATOR_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_GRANULATOR_H_

#include <cstdint>
#include <optional>
#include <utility>

namespace sablewren {

class Granulator {
 public:
  // Pass 1: one more counted packet of the stream (each header, each kept
  // audio packet). `first_audio_page_position` is the position of the page
  // on which the packet ends when it is an audio packet that ends its page.
  void count_packet(std::optional<std::int64_t> first_audio_page_position);

  // Pass 2: the position of the next written packet, its block size given
  // for audio packets, `page_position` the position of the input page on
  // which it ends.
  std::int64_t next_granule_position(std::optional<std::uint16_t> block_size, std::int64_t page_position,
                                     bool discard_start_sample_offset);

  std::uint64_t packet_count() const {
    return packet_count_;
  }
  std::uint64_t packet_index() const {
    return packet_index_;
  }
  // The index of the stream's last counted packet.
  std::uint64_t last_index() const {
    return packet_count_ - 1;
  }

 private:
  std::uint64_t packet_count_ = 1;
  std::uint64_t packet_index_ = 0;
  std::optional<std::pair<std::int64_t, std::uint64_t>> first_audio_page_;
  std::optional<std::int64_t> last_granule_;
  std::optional<std::int64_t> start_sample_offset_;
  std::optional<std::uint16_t> previous_block_size_;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_REMUXER_GRANULATOR_H_
