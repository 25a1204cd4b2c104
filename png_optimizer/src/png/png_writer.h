// Writing PNG files: chunks with their CRC-32, and the whole file of an
// image, its compressed image data and its auxiliary chunks.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_PNG_PNG_WRITER_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_PNG_PNG_WRITER_H_

#include <cstdint>
#include <span>
#include <vector>

#include "png_optimizer/image_data.h"
#include "png_optimizer/raw_image_input.h"

namespace ferncrest {

// Appends length, type, data and the CRC-32 of type and data.
void write_chunk(const ChunkName& type, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out);

// Signature; IHDR; the auxiliary chunks other than bKGD, hIST and tRNS;
// PLTE and tRNS as the colour type needs them (tRNS of a palette up to its
// last entry that is not opaque); the auxiliary bKGD, tRNS and hIST; IDAT
// (split only past the 2^31 - 1 bytes a chunk can hold); IEND.
std::vector<std::uint8_t> write_png(const ImageData& image, std::span<const std::uint8_t> idat_data,
                                    const std::vector<AuxiliaryChunk>& aux_chunks);

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_PNG_PNG_WRITER_H_
