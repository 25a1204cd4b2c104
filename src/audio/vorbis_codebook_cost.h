// read_vorbis_codebooks: the codebooks of one Vorbis setup header packet,
// read as libvorbis 1.3.7 reads them (vorbis_staticbook_unpack, with
// libogg's bit reader), and what libvorbis takes to set them up, measured
// on the installed library. Nothing after the codebooks is read.
//
// A codebook is accepted exactly when libvorbis accepts it: the sync
// pattern 0x564342; ilog(dimensions) + ilog(entries) at most 24 (so up to
// 2^24 - 1 entries of no dimensions, 2^23 - 1 of one); codeword lengths
// that fit the packet (ordered: runs that stay within the entries, a run
// of n at length L with n <= 2^L, lengths up to 32); lookup type 0, 1 or 2
// with its values within the packet (type 1 with no dimensions has none).
//
// libvorbis's heap for a stream's codebooks (glibc's malloc, measured with
// heaptrack and mallinfo2 on generated setup headers), where e is a
// codebook's entries, n its used entries, d its dimensions and q its
// lookup values:
// - reading the headers: e + 8q bytes a codebook (1 byte a codeword
//   length; libvorbis checks no allocation, so without the memory it
//   writes through a null pointer);
// - decode tables, built at the first decode as each codebook's lengths
//   are freed: 9n bytes (codeword, entry number and length), 4nd more for
//   a codebook with a lookup (its values as floats);
// - while one codebook's tables are built: 12n at most (its codewords, 4n,
//   and the sort's buffer, 8n, before its tables are made), 3n more than
//   its tables;
// and under 2 KiB a codebook besides (structures, the first-level table).
// heap_bytes adds both figures of every codebook and 3n of the largest, a
// bound on the most held at once (the peak of one codebook of 2^24 - 1
// entries, 13 bytes an entry, exactly): 1 + 9 bytes an entry of a plain
// codebook, so 255 codebooks of 2^23 - 1 entries take about 20 GiB.
//
// libvorbis's stack: building a codebook's decode tables takes 12 bytes an
// used entry (two work arrays on the stack, alloca).
#ifndef MARROWKIT_SRC_AUDIO_VORBIS_CODEBOOK_COST_H_
#define MARROWKIT_SRC_AUDIO_VORBIS_CODEBOOK_COST_H_

#include <cstdint>
#include <span>

namespace marrowkit::audio {

struct VorbisCodebooks {
  // Every codebook that the packet declares was accepted (false too for a
  // packet that is not a setup header).
  bool accepted = false;
  // The codebooks accepted, in order, before the first refused one.
  std::uint32_t count = 0;
  // The bit position after the last codebook accepted (from the packet's
  // start).
  std::uint64_t end_bit = 0;
  // libvorbis's heap for them, as above; when not `accepted`, only what
  // reading the headers takes (it builds no decode tables then).
  std::uint64_t heap_bytes = 0;
  // The used entries of the largest codebook accepted.
  std::uint32_t largest_used_entries = 0;
};

// Reads a setup header packet (type 5 and "vorbis", then the codebooks).
VorbisCodebooks read_vorbis_codebooks(std::span<const std::uint8_t> setup_packet);

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_VORBIS_CODEBOOK_COST_H_
