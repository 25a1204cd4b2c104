// compute_codeword_lengths: the codeword lengths of a minimum-redundancy
// prefix code for a codebook's entry use counts, in place of the counts.
//
// Entries used once or more get lengths of 1 to 32; unused entries get 0.
// With two or more used entries the code is complete (its Kraft sum is
// exactly 1). The lengths come from the in-place algorithm of Moffat and
// Katajainen over the used entries sorted by count (largest first; below
// 21 used entries equal counts keep ascending entry order, so lower entry
// numbers get the shorter codes). When that code has a codeword longer
// than the 32 bits a setup header can store, which takes a very skewed
// distribution of millions of decoded entries, the lengths are computed
// again by package-merge: the optimal code among those limited to 32 bits.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_CODEWORD_LENGTHS_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_CODEWORD_LENGTHS_H_

#include <cstdint>
#include <span>
#include <vector>

#include "vorbis_optimizer/src/vorbis/codec_setup.h"

namespace sablewren {

inline constexpr unsigned kMaxCodewordLength = 32;

// The first call replaces `codebook.entry_frequencies` by the lengths and
// clears `frequencies_pending`; later calls return the same lengths.
std::span<const std::uint64_t> compute_codeword_lengths(VorbisCodebook& codebook);

// Package-merge: the lengths, at most `max_length`, of an optimal prefix
// code for `weights` (all above 0, sorted ascending, at least two, at most
// 2^max_length of them), in the order of `weights`.
std::vector<std::uint8_t> limited_codeword_lengths(std::span<const std::uint64_t> weights, unsigned max_length);

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_VORBIS_CODEWORD_LENGTHS_H_
