/*
 * Builds PNG files in layers and reads them back. Rows gain a filter byte, are packed into a zlib
 * stream, wrapped as an IDAT chunk and joined with the other chunks behind the signature, so a
 * test can enter at whichever layer it needs. Both readers report a refused file through their
 * return value, as an error text or an empty vector.
 */
#include "src/pack_file/png_file/tests/png_fixtures.h"

#include <libdeflate.h>
#include <spng.h>
#include <stb_image.h>

#include <cstring>
#include <memory>
#include <random>

namespace marrowkit::testing {
namespace {

// Most significant byte first, as PNG stores integers. It also makes a colour constant read as
// RGBA: 0x336699FF is appended as 33 66 99 FF.
void append_u32(Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void put_u32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// The first byte is widened before its shift because a plain uint8_t would promote to int, where
// 0x80 or more shifted by 24 reaches the sign bit.
std::uint32_t read_u32(const std::uint8_t* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

}  // namespace

// `type` must hold at least four characters, since four are copied whatever its length.
Bytes png_chunk(std::string_view type, std::span<const std::uint8_t> data) {
  // Sized once and written in place: GCC 12 misreads appends here.
  Bytes out(data.size() + 12);
  // The length counts the data alone, while the CRC below covers type and data but not the length.
  // An empty IEND is thus 12 bytes, with its CRC at offset 8.
  put_u32(out.data(), static_cast<std::uint32_t>(data.size()));
  std::memcpy(out.data() + 4, type.data(), 4);
  // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
  if (!data.empty()) std::memcpy(out.data() + 8, data.data(), data.size());
  put_u32(out.data() + 8 + data.size(), libdeflate_crc32(0, out.data() + 4, data.size() + 4));
  return out;
}

Bytes ihdr_data(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth, std::uint8_t color_type) {
  Bytes out;
  append_u32(out, width);
  append_u32(out, height);
  // The three zeros are the compression, filter and interlace methods.
  out.insert(out.end(), {bit_depth, color_type, 0, 0, 0});
  return out;
}

Bytes idat_data(std::span<const std::uint8_t> filtered_rows) {
  std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
      libdeflate_alloc_compressor(0), libdeflate_free_compressor);
  // libdeflate 1.14 may write up to 8 bytes past what it returns.
  Bytes out(libdeflate_zlib_compress_bound(compressor.get(), filtered_rows.size()) + 8);
  const std::size_t size =
      libdeflate_zlib_compress(compressor.get(), filtered_rows.data(), filtered_rows.size(), out.data(), out.size());
  // Cuts the buffer from the worst-case bound to the bytes written; otherwise the padding would
  // become part of the IDAT data.
  out.resize(size);
  return out;
}

Bytes png_of_chunks(const std::vector<Bytes>& chunks) {
  Bytes out(kPngSignature.begin(), kPngSignature.end());
  for (const Bytes& chunk : chunks) out.insert(out.end(), chunk.begin(), chunk.end());
  return out;
}

// `raw` must hold at least height * row_bytes bytes, as subspan does not check. A 2x2 RGBA image
// has 8-byte rows, so 18 bytes are compressed.
Bytes png_of_rows(std::uint32_t width, std::uint32_t height, std::uint8_t bit_depth, std::uint8_t color_type,
                  std::span<const std::uint8_t> raw, std::size_t row_bytes, const std::vector<Bytes>& ancillary) {
  Bytes filtered;
  for (std::size_t y = 0; y < height; ++y) {
    // Filter type 0 leaves the row's bytes as they are.
    filtered.push_back(0);
    const auto row = raw.subspan(y * row_bytes, row_bytes);
    filtered.insert(filtered.end(), row.begin(), row.end());
  }
  std::vector<Bytes> chunks = {png_chunk("IHDR", ihdr_data(width, height, bit_depth, color_type))};
  chunks.insert(chunks.end(), ancillary.begin(), ancillary.end());
  chunks.push_back(png_chunk("IDAT", idat_data(filtered)));
  chunks.push_back(png_chunk("IEND"));
  return png_of_chunks(chunks);
}

Bytes png_of_rgba(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> rgba,
                  const std::vector<Bytes>& ancillary) {
  return png_of_rows(width, height, 8, 6, rgba, std::size_t{width} * 4, ancillary);
}

Bytes single_color_rgba(std::uint32_t width, std::uint32_t height, std::uint32_t rgba_value) {
  Bytes out;
  out.reserve(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < std::size_t{width} * height; ++i) append_u32(out, rgba_value);
  return out;
}

Bytes many_colors_rgba(std::uint32_t width, std::uint32_t height, unsigned seed) {
  std::mt19937 random(seed);
  Bytes out;
  out.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // One value from 0 to 23 shared by the pixel's three colour channels. Taking the remainder
      // of mt19937's output keeps a seed's image the same with every standard library. The casts
      // wrap: at x = 40, red is 280 + noise, stored as 24 + noise.
      const auto noise = static_cast<std::uint8_t>(random() % 24);
      out.push_back(static_cast<std::uint8_t>(x * 7 + noise));
      out.push_back(static_cast<std::uint8_t>(y * 5 + noise));
      out.push_back(static_cast<std::uint8_t>((x ^ y) * 3 + noise));
      out.push_back(255);
    }
  }
  return out;
}

Bytes two_colors_rgba(std::uint32_t width, std::uint32_t height) {
  Bytes out;
  out.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Stripes are two pixels wide: x = 0 and 1 are black, 2 and 3 white, 4 and 5 black again.
    for (std::uint32_t x = 0; x < width; ++x) append_u32(out, (x / 2) % 2 == 0 ? 0x000000FF : 0xFFFFFFFF);
  }
  return out;
}

ReadPng read_png(std::span<const std::uint8_t> png) {
  ReadPng out;
  // Walks the chunks apart from the decoder, so the list is filled even when decoding fails. The
  // bound guarantees that length and type can be read; a length running past the end still lists
  // its chunk, then ends the loop.
  for (std::size_t p = kPngSignature.size(); p + 8 <= png.size();) {
    const std::uint32_t length = read_u32(png.data() + p);
    out.chunk_types.emplace_back(reinterpret_cast<const char*>(png.data()) + p + 4, 4);
    // 12 is the length, type and CRC fields: after a 13-byte IHDR at offset 8, the next chunk
    // starts at 33.
    p += std::size_t{length} + 12;
  }
  std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(0), spng_ctx_free);
  spng_ihdr ihdr{};
  std::size_t size = 0;
  // Each later step runs only while `code` is 0, so the first failure is the one reported.
  int code = spng_set_png_buffer(context.get(), png.data(), png.size());
  if (code == 0) code = spng_get_ihdr(context.get(), &ihdr);
  if (code == 0) code = spng_decoded_image_size(context.get(), SPNG_FMT_RGBA8, &size);
  if (code == 0) {
    out.rgba.resize(size);
    code = spng_decode_image(context.get(), out.rgba.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS);
  }
  if (code != 0) {
    // The size and format fields stay 0 here, but `rgba` may already be allocated, so check
    // `error` before using the pixels.
    out.error = spng_strerror(code);
    return out;
  }
  out.width = ihdr.width;
  out.height = ihdr.height;
  out.bit_depth = ihdr.bit_depth;
  out.color_type = ihdr.color_type;
  return out;
}

Bytes game_pixels(std::span<const std::uint8_t> png) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 4 forces four channels per pixel, whatever count the file has and `channels`
  // reports.
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width, &height, &channels, 4), stbi_image_free);
  if (!pixels) return {};
  return Bytes(pixels.get(), pixels.get() + std::size_t(width) * static_cast<std::size_t>(height) * 4);
}

}  // namespace marrowkit::testing
