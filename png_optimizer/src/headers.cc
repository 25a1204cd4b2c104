/*
 * Decides what becomes of an image's auxiliary chunks by working on plain lists of name and data,
 * with no state kept between calls. One group of helpers answers what a strip mode allows, another
 * reads, recognises and rebuilds ICC profiles. The iCCP handling joins both: it asks the mode
 * whether sRGB may appear, inflates the profile, then swaps it for sRGB or compresses it again.
 * Damaged profiles leave their chunk as it was, whereas running out of memory for the decompressor
 * is an internal error.
 */
#include "png_optimizer/src/headers.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "png_optimizer/src/deflate/deflater.h"
#include "png_optimizer/src/log_targets.h"
#include "src/util/internal_error.h"
#include "src/util/overloaded.h"

namespace ferncrest {
namespace {

// Holds both sRGB and iCCP, in line with srgb_may_stand, which answers true for KeepEssential: the
// sRGB chunk that handle_iccp_chunk puts in place of a profile is one this mode keeps too.
bool is_essential(const ChunkName& name) {
  return name == chunk_name("sRGB") || name == chunk_name("iCCP") || name == chunk_name("cICP") ||
         name == chunk_name("pHYs");
}

// std::visit needs a handler for each alternative of the mode, so a new strip mode fails to
// compile until it is decided here and in srgb_may_stand.
bool keeps(const ChunkStripMode& mode, const ChunkName& name) {
  return std::visit(marrowkit::Overloaded{[](const KeepAll&) { return true; },
                                          [&](const RemoveListed& m) { return !m.names.contains(name); },
                                          [&](const KeepEssential&) { return is_essential(name); },
                                          [&](const KeepListed& m) { return m.names.contains(name); },
                                          [](const RemoveAll&) { return false; }},
                    mode);
}

// Whether the output may hold an sRGB chunk under `mode`.
bool srgb_may_stand(const ChunkStripMode& mode) {
  // Differs from keeps on purpose-bearing ground for KeepAll: the answer there is false, so under
  // that mode handle_iccp_chunk neither drops a profile beside an sRGB chunk nor replaces it, and
  // can only recompress it.
  return std::visit(marrowkit::Overloaded{[](const KeepAll&) { return false; },
                                          [](const RemoveListed& m) { return !m.names.contains(chunk_name("sRGB")); },
                                          [](const KeepEssential&) { return true; },
                                          [](const KeepListed& m) { return m.names.contains(chunk_name("sRGB")); },
                                          [](const RemoveAll&) { return false; }},
                    mode);
}

std::expected<std::vector<std::uint8_t>, PngOptimizerError> inflate_profile(std::span<const std::uint8_t> compressed) {
  const std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> decompressor(
      libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
  if (!decompressor) marrowkit::internal_error("libdeflate_alloc_decompressor returned NULL: out of memory");
  // The buffer is never grown, so this bounds the profile size: 3000 compressed bytes may inflate
  // to at most 7000. The constant part leaves room for very short input. Anything longer ends as
  // the "inflated data too long" error.
  std::vector<std::uint8_t> profile(2 * compressed.size() + 1000);
  std::size_t size = 0;
  switch (libdeflate_zlib_decompress(decompressor.get(), compressed.data(), compressed.size(), profile.data(),
                                     profile.size(), &size)) {
    case LIBDEFLATE_SUCCESS:
      // Cuts the buffer to the bytes really written; the CRC and length tests of
      // is_srgb_equivalent_profile depend on the exact size.
      profile.resize(size);
      return profile;
    case LIBDEFLATE_BAD_DATA:
      return std::unexpected(PngOptimizerError::invalid_data());
    case LIBDEFLATE_INSUFFICIENT_SPACE:
      return std::unexpected(PngOptimizerError::other("inflated data too long"));
    // A short-output result cannot arise, because libdeflate reports it only when no pointer for
    // the actual size is passed.
    default:
      marrowkit::internal_error("unexpected libdeflate decompression result");
  }
}

}  // namespace

std::vector<AuxiliaryChunk> kept_aux_chunks(const std::vector<AuxiliaryChunk>& chunks, const ChunkStripMode& mode) {
  std::vector<AuxiliaryChunk> kept;
  for (const AuxiliaryChunk& chunk : chunks) {
    if (keeps(mode, chunk.name)) kept.push_back(chunk);
  }
  return kept;
}

bool is_srgb_equivalent_profile(std::span<const std::uint8_t> profile) {
  // The identifier read below ends at 84 + 16 = 100, so a shorter profile would make subspan run
  // past the end.
  if (profile.size() < 100) return false;
  const auto id = profile.subspan(84, 16);
  // An all-zero identifier means that none was recorded, so the whole profile is matched instead,
  // and both its CRC-32 and its length must agree.
  if (std::all_of(id.begin(), id.end(), [](std::uint8_t byte) { return byte == 0; })) {
    const std::uint32_t crc = libdeflate_crc32(0, profile.data(), profile.size());
    return ((crc == 0xF29E526D || crc == 0x182EA552) && profile.size() == 3144) ||
           (crc == 0x5D5129CE && profile.size() == 3024);
  }
  static constexpr std::array<std::array<std::uint8_t, 16>, 4> kSrgbIds = {{
      {0x29, 0xF8, 0x3D, 0xDE, 0xAF, 0xF2, 0x55, 0xAE, 0x78, 0x42, 0xFA, 0xE4, 0xCA, 0x83, 0x39, 0x0D},
      {0x34, 0x56, 0x2A, 0xBF, 0x99, 0x4C, 0xCD, 0x06, 0x6D, 0x2C, 0x57, 0x21, 0xD0, 0xD6, 0x8C, 0x5D},
      {0xC9, 0x5B, 0xD6, 0x37, 0xE9, 0x5D, 0x8A, 0x3B, 0x0D, 0xF3, 0x8F, 0x99, 0xC1, 0x32, 0x03, 0x89},
      {0xFC, 0x66, 0x33, 0x78, 0x37, 0xE2, 0x88, 0x6B, 0xFD, 0x72, 0xE9, 0x83, 0x82, 0x28, 0xF1, 0xB8},
  }};
  return std::any_of(kSrgbIds.begin(), kSrgbIds.end(),
                     [&](const auto& known) { return std::equal(known.begin(), known.end(), id.begin()); });
}

// Only the first iCCP chunk is looked at, and the order of the attempts matters: the conflict with
// sRGB is settled before any inflating, and recompression is tried only when no replacement was
// made.
void handle_iccp_chunk(std::vector<AuxiliaryChunk>& chunks, const OptimizationOptions& options) {
  const auto iccp = std::find_if(chunks.begin(), chunks.end(),
                                 [](const AuxiliaryChunk& chunk) { return chunk.name == chunk_name("iCCP"); });
  if (iccp == chunks.end()) return;
  const bool srgb_allowed = srgb_may_stand(options.chunk_strip_mode);
  if (srgb_allowed && std::any_of(chunks.begin(), chunks.end(),
                                  [](const AuxiliaryChunk& chunk) { return chunk.name == chunk_name("sRGB"); })) {
    log(Level::kTrace, kFerncrestTarget,
        [] { return std::string("Removing iCCP chunk due to conflict with sRGB chunk"); });
    chunks.erase(iccp);
    return;
  }

  // Profile name, a zero byte, the compression method, the profile.
  const std::vector<std::uint8_t>& data = iccp->data;
  const auto name_end = std::find(data.begin(), data.end(), std::uint8_t{0});
  // Tests run left to right so that nothing past the end is read. For data "icc", 0, 0, ... the
  // name ends at index 3, index 4 must be 0, and the compressed profile starts at 3 + 2 = 5.
  if (name_end == data.end() || name_end + 1 == data.end() || *(name_end + 1) != 0) return;
  const auto compressed = std::span(data).subspan(static_cast<std::size_t>(name_end - data.begin()) + 2);
  auto profile = inflate_profile(compressed);
  if (!profile) {
    log(Level::kWarn, kHeadersTarget, [&] { return "Failed to decompress icc: " + profile.error().text(); });
    return;
  }
  // Equivalence implies at least 100 bytes, which makes reading index 67 below valid. The
  // assignment overwrites the vector that data refers to, hence the immediate return.
  if (srgb_allowed && is_srgb_equivalent_profile(*profile)) {
    log(Level::kTrace, kFerncrestTarget, [] { return std::string("Replacing iCCP chunk with equivalent sRGB chunk"); });
    *iccp = AuxiliaryChunk{chunk_name("sRGB"), {(*profile)[67]}};
    return;
  }
  auto rebuilt = build_iccp_chunk(*profile, options.deflater_choice);
  // Whole chunk data is compared, name included, so replacing a long name by "icc" counts as a
  // gain. On equal size, or when compression fails, the old chunk and its name stay.
  if (!rebuilt || rebuilt->data.size() >= data.size()) return;
  // The old size must be logged before the move below, since data refers to the vector being
  // replaced.
  log(Level::kDebug, kFerncrestTarget, [&] {
    return "Recompressed iCCP chunk: " + std::to_string(rebuilt->data.size()) + " (" +
           std::to_string(data.size() - rebuilt->data.size()) + " bytes decrease)";
  });
  iccp->data = std::move(rebuilt->data);
}

std::expected<AuxiliaryChunk, PngOptimizerError> build_iccp_chunk(std::span<const std::uint8_t> profile,
                                                                  DeflaterChoice deflater) {
  auto compressed = compress_zlib(deflater, profile, std::nullopt);
  if (!compressed) return std::unexpected(std::move(compressed.error()));
  // The two zeros end the name and give the compression method, the layout that handle_iccp_chunk
  // parses.
  AuxiliaryChunk chunk{chunk_name("iCCP"), {'i', 'c', 'c', 0, 0}};
  chunk.data.insert(chunk.data.end(), compressed->begin(), compressed->end());
  return chunk;
}

void remove_format_dependent_chunks(std::vector<AuxiliaryChunk>& chunks) {
  // The predicate may log because erase_if applies it exactly once to each chunk.
  std::erase_if(chunks, [](const AuxiliaryChunk& chunk) {
    const bool dependent =
        chunk.name == chunk_name("bKGD") || chunk.name == chunk_name("hIST") || chunk.name == chunk_name("sBIT");
    if (dependent) {
      log(Level::kWarn, kFerncrestTarget, [&] {
        return "Removing " + std::string(chunk.name.begin(), chunk.name.end()) +
               " chunk as it no longer matches the image data";
      });
    }
    return dependent;
  });
}

}  // namespace ferncrest
