/*
 * Serialises an image into one byte vector. write_png builds the header fields and fixes the chunk
 * order, write_color_chunks derives the palette and transparency from the colour type, and both
 * emit through write_chunk, which frames the data and adds the checksum. Everything is appended to
 * the same output, so the order of calls is the order in the file.
 */
#include "png_optimizer/src/png/png_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>

namespace ferncrest {
namespace {

constexpr std::array<std::uint8_t, 8> kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::size_t kMaxChunkLength = 0x7FFFFFFF;

// Most significant byte first, as PNG stores integers: 0x0102 becomes 00 00 01 02.
void put_32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value >> 8));
  out.push_back(static_cast<std::uint8_t>(value));
}

bool is_one_of(const ChunkName& name, std::initializer_list<std::string_view> names) {
  return std::any_of(names.begin(), names.end(), [&](std::string_view n) { return name == chunk_name(n); });
}

void write_color_chunks(const ColorType& color_type, std::vector<std::uint8_t>& out) {
  std::vector<std::uint8_t> trns;
  if (const auto* indexed = std::get_if<Indexed>(&color_type)) {
    std::vector<std::uint8_t> plte;
    plte.reserve(indexed->palette.size() * 3);
    for (const Rgba8& entry : indexed->palette) {
      plte.push_back(entry.r);
      plte.push_back(entry.g);
      plte.push_back(entry.b);
    }
    write_chunk(chunk_name("PLTE"), plte, out);
    // Searching from the back finds the last entry that is not opaque, and the distance to rend()
    // is its index plus one. Alphas 255, 0, 128, 255 give a count of 3, so 255, 0, 128 are
    // written. A fully opaque palette gives 0 and no tRNS chunk.
    const auto last_translucent = std::find_if(indexed->palette.rbegin(), indexed->palette.rend(),
                                               [](const Rgba8& entry) { return entry.a != 255; });
    const auto count = static_cast<std::size_t>(indexed->palette.rend() - last_translucent);
    for (std::size_t i = 0; i < count; ++i) trns.push_back(indexed->palette[i].a);
  } else if (const auto* gray = std::get_if<Grayscale>(&color_type); gray && gray->transparent_shade) {
    // Transparent values take 16 bits per sample at every bit depth.
    put_16(trns, *gray->transparent_shade);
  } else if (const auto* rgb = std::get_if<Rgb>(&color_type); rgb && rgb->transparent_color) {
    put_16(trns, rgb->transparent_color->r);
    put_16(trns, rgb->transparent_color->g);
    put_16(trns, rgb->transparent_color->b);
  } else {
    // Colour types with an alpha channel, and those without a transparent value, need neither
    // chunk.
    return;
  }
  if (!trns.empty()) write_chunk(chunk_name("tRNS"), trns, out);
}

}  // namespace

// `data` must not point into `out`, whose storage can move while it grows. The length field is 32
// bits wide and chunks may hold at most kMaxChunkLength bytes, which is left to the caller.
void write_chunk(const ChunkName& type, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out) {
  put_32(out, static_cast<std::uint32_t>(data.size()));
  // Marks the start of the type, because the CRC leaves out the length field before it.
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put_32(out, libdeflate_crc32(0, out.data() + type_at, out.size() - type_at));
}

std::vector<std::uint8_t> write_png(const ImageData& image, std::span<const std::uint8_t> idat_data,
                                    const std::vector<AuxiliaryChunk>& aux_chunks) {
  // A reservation only: 25 is IHDR's 13 bytes plus 12 of framing, and PLTE and tRNS are counted at
  // their full 256 entries. Extra IDAT chunks merely make the vector grow.
  std::size_t size = kSignature.size() + 25 + 12 + 12 + 3 * 256 + 12 + 256 + idat_data.size() + 12;
  for (const AuxiliaryChunk& chunk : aux_chunks) size += chunk.data.size() + 12;
  std::vector<std::uint8_t> out(kSignature.begin(), kSignature.end());
  out.reserve(size);

  std::vector<std::uint8_t> ihdr;
  put_32(ihdr, image.width);
  put_32(ihdr, image.height);
  ihdr.push_back(static_cast<std::uint8_t>(bits(image.bit_depth)));
  ihdr.push_back(png_color_type_code(image.color_type));
  ihdr.push_back(0);  // compression method
  ihdr.push_back(0);  // filter method
  ihdr.push_back(static_cast<std::uint8_t>(image.interlaced));
  write_chunk(chunk_name("IHDR"), ihdr, out);

  for (const AuxiliaryChunk& chunk : aux_chunks) {
    // These three depend on the palette, so they wait until PLTE has been written.
    if (!is_one_of(chunk.name, {"bKGD", "hIST", "tRNS"})) write_chunk(chunk.name, chunk.data, out);
  }
  write_color_chunks(image.color_type, out);
  for (const AuxiliaryChunk& chunk : aux_chunks) {
    if (is_one_of(chunk.name, {"bKGD", "hIST", "tRNS"})) write_chunk(chunk.name, chunk.data, out);
  }
  std::size_t at = 0;
  // The body runs at least once, so empty image data still produces one IDAT chunk.
  do {
    const std::size_t length = std::min(kMaxChunkLength, idat_data.size() - at);
    write_chunk(chunk_name("IDAT"), idat_data.subspan(at, length), out);
    at += length;
  } while (at < idat_data.size());
  write_chunk(chunk_name("IEND"), {}, out);
  return out;
}

}  // namespace ferncrest
