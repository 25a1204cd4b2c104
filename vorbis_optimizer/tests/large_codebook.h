// Sounds whose setup header carries a codebook far larger than any
// encoder's, for the tests of the bounds on codebook entries and of the
// stacks that decoding them needs: an extra codebook that no packet uses,
// written in the ordered form, so that it takes a few bytes however many
// entries it has. Decoders set up every codebook, used or not.
//
// Malformed input is a broken test: the functions throw std::runtime_error.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_TESTS_LARGE_CODEBOOK_H_
#define MARROWKIT_VORBIS_OPTIMIZER_TESTS_LARGE_CODEBOOK_H_

#include <cstdint>
#include <span>
#include <vector>

namespace sablewren::testing {

// The entries that a setup header packet declares, its codebooks together.
std::uint64_t declared_codebook_entries(std::span<const std::uint8_t> setup_packet);

// `setup_packet` with one more codebook after its own: `entries` (2 to
// 2^24 - 1) entries of `dimensions` without lookup, whose codewords of one
// or two lengths form a complete code.
std::vector<std::uint8_t> with_extra_codebook(std::span<const std::uint8_t> setup_packet, std::uint32_t entries,
                                              std::uint16_t dimensions = 1);

// An Ogg Vorbis file of one stream whose second page holds exactly its
// comment and setup headers (as oggenc and libvorbis write them), with the
// extra codebook added to its setup header.
std::vector<std::uint8_t> ogg_with_extra_codebook(std::span<const std::uint8_t> ogg, std::uint32_t entries,
                                                  std::uint16_t dimensions = 1);

// An Ogg Vorbis file of one mono stream (of `serial`) that holds its
// three headers and no audio: the identification header of
// identification_packet(1), an empty comment header and `setup`, the
// identification header alone on the first page.
std::vector<std::uint8_t> ogg_of_setup(std::vector<std::uint8_t> setup, std::uint32_t serial = 1);

// ogg_of_setup of a setup header that has a small codebook (which its
// residue reads) and then `count` (1 to 255) codebooks as above, of
// `entries` (2 to 2^24 - 1) entries of `dimensions` each: a dozen bytes a
// codebook.
std::vector<std::uint8_t> ogg_with_codebooks(std::uint32_t count, std::uint32_t entries, std::uint16_t dimensions = 1);

// The extra entries that bring the setup header of `ogg` (as above) to
// `total` entries in all.
std::uint32_t entries_to_reach(std::span<const std::uint8_t> ogg, std::uint64_t total);

}  // namespace sablewren::testing

#endif  // MARROWKIT_VORBIS_OPTIMIZER_TESTS_LARGE_CODEBOOK_H_
