// vorbis_decoding_cost: what libvorbis will take for the codebooks of an
// Ogg Vorbis file held in memory when vorbisfile decodes it (as
// VorbisFileSource does), known from a scan of the setup headers before
// libvorbis sees them.
//
// The scan finds the setup header of every link of a chained file as
// vorbisfile does when it cannot seek: the same libogg calls
// (ogg_sync_pageseek, which skips bytes that are no page with a right
// checksum, and ogg_stream_packetout), the first Vorbis stream of each
// group of stream-beginning pages, its next two packets (a comment header,
// then the setup header), and a new link at a page that begins another
// stream after them. It reads each setup header's codebooks only
// (vorbis_codebook_cost.h). vorbisfile sets the links up one after
// another, freeing the last one's, so the heap is the most that one link
// takes, and the stack is for the largest codebook of any link.
//
// The file is read whole only when every link's codebooks are: the first
// page begins a stream, every link's headers are there without a hole and
// every codebook is one that libvorbis accepts. Otherwise vorbisfile will
// fail at the same place, having set up at most the links before it: the
// heap counts what the scan read up to there, and the stack is the
// largest one, kLargestVorbisDecodingStack, as nothing is known of the
// rest.
#ifndef MARROWKIT_SRC_AUDIO_VORBIS_SETUP_SCAN_H_
#define MARROWKIT_SRC_AUDIO_VORBIS_SETUP_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <span>

namespace marrowkit::audio {

// The stack that decoding and transcoding take besides libvorbis's
// codebook work arrays: 4 MiB, far above what they are measured to take
// (tens of KiB; the rest of the program's tasks stay within 4 MiB too).
inline constexpr std::size_t kVorbisDecodingStackBase = std::size_t{4} << 20;
// libvorbis's work arrays while it builds a codebook's decode tables.
inline constexpr std::size_t kVorbisStackBytesPerEntry = 12;
// The stack for a codebook of the most entries a setup header can declare
// (2^24 - 1): 196 MiB.
inline constexpr std::size_t kLargestVorbisDecodingStack =
    kVorbisDecodingStackBase + kVorbisStackBytesPerEntry * (std::size_t{1} << 24);

struct VorbisDecodingCost {
  // The heap that libvorbis takes for one link's codebooks at most.
  std::uint64_t heap_bytes = 0;
  // The stack that decoding needs: kVorbisDecodingStackBase and 12 bytes a
  // used entry of the largest codebook, or kLargestVorbisDecodingStack.
  std::size_t stack_bytes = kLargestVorbisDecodingStack;
  // Every link was read through its codebooks.
  bool read_whole = false;
};

VorbisDecodingCost vorbis_decoding_cost(std::span<const std::uint8_t> file);

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_VORBIS_SETUP_SCAN_H_
