// The auxiliary chunks that go with an optimized image: which the strip
// mode keeps, what becomes of an ICC profile (replaced by an equivalent
// sRGB chunk, or recompressed), and which no longer match a reduced image.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_HEADERS_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_HEADERS_H_

#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "png_optimizer/optimization_options.h"
#include "png_optimizer/png_optimizer_error.h"
#include "png_optimizer/raw_image_input.h"

namespace ferncrest {

// Copies of the chunks that `mode` keeps, in order.
std::vector<AuxiliaryChunk> kept_aux_chunks(const std::vector<AuxiliaryChunk>& chunks, const ChunkStripMode& mode);

// Whether an ICC profile (of at least 100 bytes) is one of the known sRGB
// profiles, by its identifier or, without one, by CRC-32 and length.
bool is_srgb_equivalent_profile(std::span<const std::uint8_t> profile);

// The first iCCP chunk: dropped when an sRGB chunk may stand and is there,
// replaced by a one-byte sRGB chunk when it may stand and the profile is
// equivalent, else recompressed with `options.deflater_choice` when that
// is shorter. A chunk that cannot be read is kept as it is.
void handle_iccp_chunk(std::vector<AuxiliaryChunk>& chunks, const OptimizationOptions& options);

// An iCCP chunk named "icc" holding `profile` compressed by `deflater`.
std::expected<AuxiliaryChunk, PngOptimizerError> build_iccp_chunk(std::span<const std::uint8_t> profile,
                                                                  DeflaterChoice deflater);

// Drops bKGD, hIST and sBIT, which describe samples of the input's
// format, logging each.
void remove_format_dependent_chunks(std::vector<AuxiliaryChunk>& chunks);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_HEADERS_H_
