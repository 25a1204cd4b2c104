/*
 * Derives output sample positions by adding up what successive block sizes decode to, then
 * corrects the start and the end from the input's page positions. count_packet must have seen the
 * whole stream before next_granule_position is first called, because the latter needs the final
 * count to recognise the last packet.
 */
#include "vorbis_optimizer/src/remuxer/granulator.h"

#include <limits>

#include "src/util/internal_error.h"

namespace sablewren {
namespace {

using Wide = __int128;

std::int64_t saturate(Wide value) {
  if (value > std::numeric_limits<std::int64_t>::max()) return std::numeric_limits<std::int64_t>::max();
  if (value < std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(value);
}

}  // namespace

// The count starts at 1, for the identification header, so before the increment it equals the
// index of the packet being counted: 1 and 2 for the other headers, 3 for the first audio packet.
void Granulator::count_packet(std::optional<std::int64_t> first_audio_page_position) {
  if (first_audio_page_position && !first_audio_page_)
    first_audio_page_.emplace(*first_audio_page_position, packet_count_);
  if (packet_count_ != std::numeric_limits<std::uint64_t>::max()) ++packet_count_;
}

std::int64_t Granulator::next_granule_position(std::optional<std::uint16_t> block_size, std::int64_t page_position,
                                               bool discard_start_sample_offset) {
  const std::uint64_t index = packet_index_;
  if (packet_index_ != std::numeric_limits<std::uint64_t>::max()) ++packet_index_;
  if (index <= 2) return 0;
  if (!block_size) marrowkit::internal_error("An audio packet without its block size");
  const std::uint16_t n = *block_size;
  const bool page_ends_here = first_audio_page_ && first_audio_page_->second == index;
  // The first audio packet has no predecessor to overlap with, so it adds no samples and only sets
  // the state for the next one.
  if (index == 3) {
    std::int64_t granule = 0;
    if (page_ends_here) {
      start_sample_offset_ = first_audio_page_->first;
      granule = discard_start_sample_offset ? 0 : first_audio_page_->first;
    }
    last_granule_ = granule;
    previous_block_size_ = n;
    return granule;
  }
  if (!last_granule_ || !previous_block_size_) marrowkit::internal_error("The first audio packet is not the fourth");
  // Blocks of 256 and 2048 samples overlap to give (256 + 2048) / 4 = 576 new samples.
  const std::int64_t computed = saturate(Wide{*last_granule_} + (*previous_block_size_ + n) / 4);
  if (index != last_index()) {
    std::int64_t granule = computed;
    if (page_ends_here) {
      // If the page says 1000 where 576 samples were counted, the offset is 424; keeping it moves
      // this and all later positions up by 424.
      start_sample_offset_ = saturate(Wide{first_audio_page_->first} - computed);
      if (!discard_start_sample_offset) granule = saturate(Wide{computed} + *start_sample_offset_);
    }
    last_granule_ = granule;
    previous_block_size_ = n;
    return granule;
  }
  // The last packet keeps the input's end trimming unless the input claims
  // more samples than the packets decode to, or leaves the packet none.
  const Wide offset = discard_start_sample_offset ? start_sample_offset_.value_or(0) : 0;
  const Wide claimed = page_position;
  // With offset 424, last position 5000 and computed 5576, a claim of 5800 is within 5425 to 6000
  // and gives 5376.
  if (offset + computed < claimed || Wide{*last_granule_} + offset + 1 > claimed) return computed;
  return saturate(claimed - offset);
}

}  // namespace sablewren
