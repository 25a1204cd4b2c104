// The file layout of the writer and the entry's auxiliary-chunk rules.
#include "png_optimizer/src/png/png_writer.h"

#include <gtest/gtest.h>
#include <libdeflate.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "png_optimizer/src/headers.h"
#include "png_optimizer/tests/png_fixtures.h"
#include "testing/log_capture.h"

namespace ferncrest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using marrowkit::logging::Level;

// One chunk as read back from a file. The CRC is checked while reading and not kept; the defaulted
// comparison lets EXPECT_EQ compare whole lists.
struct Chunk {
  std::string type;
  Bytes data;
  bool operator==(const Chunk&) const = default;
};

// PNG stores its numbers big-endian: 0, 0, 1, 2 gives 258. Widening before the shift keeps a first
// byte of 0x80 or more out of the sign bit of int.
std::uint32_t read_32(const Bytes& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 | std::uint32_t{bytes[at + 2]} << 8 |
         bytes[at + 3];
}

// The chunks of a PNG file, checking the signature and every CRC.
std::vector<Chunk> chunks_of(const Bytes& png) {
  // EXPECT rather than ASSERT, which needs a function returning void. The file must hold at least
  // the 8 signature bytes.
  EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
  std::vector<Chunk> chunks;
  // The smallest chunk takes 12 bytes: length, type and CRC of 4 bytes each, with no data between.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = read_32(png, at);
    // The CRC covers the type and the data but not the length field, hence the start at at + 4 and
    // the length + 4 bytes.
    EXPECT_EQ(read_32(png, at + 8 + length), libdeflate_crc32(0, &png[at + 4], length + 4));
    chunks.push_back({std::string(png.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                  png.begin() + static_cast<std::ptrdiff_t>(at + 8)),
                      Bytes(png.begin() + static_cast<std::ptrdiff_t>(at + 8),
                            png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length))});
    // IHDR has 13 data bytes, so the second chunk starts at 8 + 12 + 13 = 33.
    at += 12 + length;
  }
  return chunks;
}

std::vector<std::string> types_of(const std::vector<Chunk>& chunks) {
  std::vector<std::string> types;
  for (const Chunk& chunk : chunks) types.push_back(chunk.type);
  return types;
}

// The pixel data stays empty because write_png gets the compressed rows as an argument of their
// own. Adam7 makes the interlace byte of IHDR nonzero.
ImageData image_of(ColorType color_type) {
  return ImageData{std::move(color_type), 3, 2, InterlaceMode::kAdam7, BitDepth::kEight, {}};
}

TEST(WritePng, ChunkLayoutByColorType) {
  // Not a complete zlib stream: the writer has to pass these bytes on unchanged, not understand
  // them.
  const Bytes idat = {0x78, 0xDA, 1, 2, 3};
  const auto rgba = chunks_of(write_png(image_of(Rgba{}), idat, {}));
  EXPECT_EQ(types_of(rgba), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
  // Width 3 and height 2 in four bytes each, then depth 8, colour type 6 for RGBA, compression 0,
  // filter 0 and interlace 1 for Adam7.
  EXPECT_EQ(rgba[0].data, (Bytes{0, 0, 0, 3, 0, 0, 0, 2, 8, 6, 0, 0, 1}));
  EXPECT_EQ(rgba[1].data, idat);
  EXPECT_TRUE(rgba[2].data.empty());

  const struct {
    const char* name;
    ColorType color_type;
    // What must stand between IHDR and IDAT. A palette's tRNS ends at its last entry that is not
    // opaque: alphas 0, 255, 128, 255, 255 give three bytes, since PNG takes entries without one
    // as opaque. Gray and RGB store their transparent colour as 16-bit big-endian values even at
    // depth 8, so 0x0102 becomes 1, 2.
    std::vector<Chunk> color_chunks;
  } cases[] = {
      {"opaque palette", Indexed{{{1, 2, 3, 255}, {4, 5, 6, 255}}}, {{"PLTE", {1, 2, 3, 4, 5, 6}}}},
      {"tRNS cut after the last translucent entry",
       Indexed{{{1, 1, 1, 0}, {2, 2, 2, 255}, {3, 3, 3, 128}, {4, 4, 4, 255}, {5, 5, 5, 255}}},
       {{"PLTE", {1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}}, {"tRNS", {0, 255, 128}}}},
      {"gray", Grayscale{}, {}},
      {"gray with a shade", Grayscale{0x0102}, {{"tRNS", {1, 2}}}},
      {"RGB with a colour", Rgb{Rgb16{1, 0x203, 0xFFFF}}, {{"tRNS", {0, 1, 2, 3, 255, 255}}}},
      {"RGB", Rgb{}, {}},
      {"gray and alpha", GrayscaleAlpha{}, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    const auto chunks = chunks_of(write_png(image_of(test.color_type), idat, {}));
    // The 3 are IHDR, IDAT and IEND. It has to be an ASSERT, as the index and the iterator range
    // below need those chunks.
    ASSERT_EQ(chunks.size(), test.color_chunks.size() + 3);
    // Byte 9 of IHDR, after width, height and depth, is the colour type.
    EXPECT_EQ(chunks[0].data[9], png_color_type_code(test.color_type));
    EXPECT_EQ(std::vector<Chunk>(chunks.begin() + 1, chunks.end() - 2), test.color_chunks);
  }
}

// bKGD, tRNS and hIST have to follow the palette, while tEXt and pHYs go ahead of it. Within both
// groups the input order is kept.
TEST(WritePng, AuxiliaryChunksAroundTheColorChunks) {
  const std::vector<AuxiliaryChunk> aux = {{chunk_name("bKGD"), {1}},
                                           {chunk_name("tEXt"), {2}},
                                           {chunk_name("tRNS"), {3}},
                                           {chunk_name("pHYs"), {4}},
                                           {chunk_name("hIST"), {5}}};
  // The palette's transparent entry yields a tRNS of its own, so the output has two: that one
  // directly after PLTE, and the auxiliary one between bKGD and hIST.
  const auto chunks = chunks_of(write_png(image_of(Indexed{{{1, 2, 3, 0}}}), Bytes{1}, aux));
  EXPECT_EQ(types_of(chunks),
            (std::vector<std::string>{"IHDR", "tEXt", "pHYs", "PLTE", "tRNS", "bKGD", "tRNS", "hIST", "IDAT", "IEND"}));
}

// Runs whole optimisations and compares the chunk types that come out, in file order.
class OptimizeToPngChunks : public ::testing::Test {
 protected:
  // A 2 x 2 opaque gray RGBA image: the result is 8-bit gray or smaller.
  static RawImageInput gray_rgba() {
    return std::move(*RawImageInput::create(2, 2, Rgba{},
                                            Bytes{9, 9, 9, 255, 9, 9, 9, 255, 200, 200, 200, 255, 200, 200, 200, 255}));
  }
  // `input` is a reference because tests run the same one under several options; its auxiliary
  // chunks must therefore survive a run. A failed run returns an empty list, so the caller's
  // comparison fails as well instead of reading a missing result.
  static std::vector<std::string> output_types(RawImageInput& input, const OptimizationOptions& options) {
    const auto png = input.optimize_to_png(options);
    EXPECT_TRUE(png.has_value());
    return png ? types_of(chunks_of(*png)) : std::vector<std::string>{};
  }
};

TEST_F(OptimizeToPngChunks, StripModesAndChunksThatNoLongerMatch) {
  RawImageInput input = gray_rgba();
  // sBIT with four values and bKGD with three 16-bit ones fit RGBA, but not the gray result. hIST
  // belongs to a palette, and the result has none.
  input.aux_chunks() = {{chunk_name("sBIT"), {8, 8, 8, 8}},
                        {chunk_name("tEXt"), {'a'}},
                        {chunk_name("pHYs"), Bytes(9, 0)},
                        {chunk_name("bKGD"), {0, 0, 0, 0, 0, 0}},
                        {chunk_name("hIST"), {0, 1}}};
  OptimizationOptions options;
  EXPECT_EQ(output_types(input, options), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));  // RemoveAll

  // Starts after the first run, so only the KeepAll run has logged by the time the messages are
  // compared.
  const marrowkit::testing::LogCapture log(Level::kTrace, "ferncrest");
  options.chunk_strip_mode = KeepAll{};
  const auto kept = output_types(input, options);
  EXPECT_EQ(kept, (std::vector<std::string>{"IHDR", "tEXt", "pHYs", "IDAT", "IEND"}));
  EXPECT_EQ(log.messages(Level::kWarn, "ferncrest"),
            (std::vector<std::string>{"Removing sBIT chunk as it no longer matches the image data",
                                      "Removing bKGD chunk as it no longer matches the image data",
                                      "Removing hIST chunk as it no longer matches the image data"}));

  // The strip mode does not override the format check: sBIT, bKGD and hIST are not listed, yet
  // they go here too.
  options.chunk_strip_mode = RemoveListed{{chunk_name("tEXt")}};
  EXPECT_EQ(output_types(input, options), (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
  options.chunk_strip_mode = KeepListed{{chunk_name("tEXt")}};
  EXPECT_EQ(output_types(input, options), (std::vector<std::string>{"IHDR", "tEXt", "IDAT", "IEND"}));
  // pHYs counts as essential and tEXt does not.
  options.chunk_strip_mode = KeepEssential{};
  EXPECT_EQ(output_types(input, options), (std::vector<std::string>{"IHDR", "pHYs", "IDAT", "IEND"}));
}

TEST_F(OptimizeToPngChunks, FormatKeptKeepsTheFormatDependentChunks) {
  RawImageInput input = gray_rgba();
  input.aux_chunks() = {{chunk_name("sBIT"), {8, 8, 8, 8}}};
  OptimizationOptions options;
  options.chunk_strip_mode = KeepAll{};
  // With these reductions off the image keeps its RGBA form, so the four-byte sBIT still describes
  // it. The same chunk is dropped in the test above.
  options.reduce_bit_depth = options.reduce_color_type = options.reduce_palette = false;
  EXPECT_EQ(output_types(input, options), (std::vector<std::string>{"IHDR", "sBIT", "IDAT", "IEND"}));
}

// An ICC profile of `size` bytes whose identifier is `id`. Its bytes are
// random: inflating gets room for only twice the compressed size + 1000.
Bytes profile_of(std::size_t size, std::uint8_t id) {
  // Seeding with the size makes profiles of equal size identical apart from the identifier.
  std::mt19937 random(static_cast<unsigned>(size));
  Bytes profile(size);
  // Values below 64 carry 6 bits, so the data shrinks to roughly three quarters and stays within
  // the inflating limit: 3024 bytes need about 2268, which allows about 5536.
  for (auto& byte : profile) byte = static_cast<std::uint8_t>(random() % 64);
  // The ICC header keeps the profile identifier in bytes 84 to 99, so a shorter profile gets none.
  if (size >= 100) std::fill_n(profile.begin() + 84, 16, id);
  // Byte 67 is the low byte of the rendering intent; the tests expect this 3 again as the data of
  // the sRGB chunk.
  if (size > 67) profile[67] = 3;
  return profile;
}

// Layout of an iCCP chunk: name, zero terminator, compression method, compressed profile. PNG
// defines only method 0, so a test can pass another value to get a chunk that cannot be read.
Bytes iccp_data(std::string_view name, std::uint8_t method, std::span<const std::uint8_t> compressed) {
  Bytes data(name.begin(), name.end());
  data.push_back(0);
  data.push_back(method);
  data.insert(data.end(), compressed.begin(), compressed.end());
  return data;
}

Bytes zlib_of(const Bytes& data) {
  // Level 1 compresses weakly, which leaves the recompression something to gain.
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(1);
  Bytes out(data.size() + 100);
  // libdeflate returns 0 when the output does not fit; the 100 spare bytes leave room for the zlib
  // framing.
  out.resize(libdeflate_zlib_compress(compressor, data.data(), data.size(), out.data(), out.size()));
  libdeflate_free_compressor(compressor);
  return out;
}

TEST(IccpChunk, ConflictsEquivalenceRecompressionAndUnreadableChunks) {
  const Bytes profile = profile_of(500, 0x11);
  const AuxiliaryChunk iccp{chunk_name("iCCP"), iccp_data("Some profile", 0, zlib_of(profile))};
  const AuxiliaryChunk srgb{chunk_name("sRGB"), {0}};
  OptimizationOptions essential;
  essential.chunk_strip_mode = KeepEssential{};
  essential.deflater_choice = DeflaterChoice::libdeflate(12);
  // Copied after the deflater is set, so the two options differ in the strip mode alone.
  OptimizationOptions keep_all = essential;
  keep_all.chunk_strip_mode = KeepAll{};

  // Beside an sRGB chunk that may stand, iCCP goes.
  std::vector<AuxiliaryChunk> chunks = {iccp, srgb};
  handle_iccp_chunk(chunks, essential);
  EXPECT_EQ(chunks, std::vector<AuxiliaryChunk>{srgb});
  // Under KeepAll both stay; the profile is recompressed with the name
  // "icc" when that is shorter.
  chunks = {iccp, srgb};
  {
    // The block limits the capture to this one call.
    const marrowkit::testing::LogCapture log(Level::kTrace, "ferncrest");
    handle_iccp_chunk(chunks, keep_all);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0], *build_iccp_chunk(profile, keep_all.deflater_choice));
    EXPECT_LT(chunks[0].data.size(), iccp.data.size());
    // Three letters, the terminator and method 0 make 5 bytes, so the zlib stream starts at offset
    // 5 for the check below. The name alone saves 9 bytes against the 12 letters of "Some
    // profile".
    EXPECT_EQ(Bytes(chunks[0].data.begin(), chunks[0].data.begin() + 5), (Bytes{'i', 'c', 'c', 0, 0}));
    EXPECT_EQ(testing::inflate_zlib(std::span(chunks[0].data).subspan(5), 1000), profile);
    EXPECT_EQ(log.messages(Level::kDebug, "ferncrest"),
              std::vector<std::string>{"Recompressed iCCP chunk: " + std::to_string(chunks[0].data.size()) + " (" +
                                       std::to_string(iccp.data.size() - chunks[0].data.size()) + " bytes decrease)"});
  }
  // A known sRGB identifier: replaced by sRGB with the rendering intent
  // where sRGB may stand.
  const Bytes srgb_profile = [] {
    // The zero identifier is overwritten below, while byte 67 keeps the intent 3.
    Bytes p = profile_of(400, 0);
    const Bytes id = {0x29, 0xF8, 0x3D, 0xDE, 0xAF, 0xF2, 0x55, 0xAE, 0x78, 0x42, 0xFA, 0xE4, 0xCA, 0x83, 0x39, 0x0D};
    std::copy(id.begin(), id.end(), p.begin() + 84);
    return p;
  }();
  chunks = {{chunk_name("iCCP"), iccp_data("x", 0, zlib_of(srgb_profile))}};
  handle_iccp_chunk(chunks, essential);
  EXPECT_EQ(chunks, (std::vector<AuxiliaryChunk>{{chunk_name("sRGB"), {3}}}));
  // Unreadable chunks stay as they are; one that does not inflate is
  // logged.
  for (const Bytes& data : {Bytes{'n', 'o', 'z', 'e', 'r', 'o'}, iccp_data("m", 1, zlib_of(profile)),
                            iccp_data("bad", 0, Bytes{1, 2, 3, 4})}) {
    const marrowkit::testing::LogCapture log(Level::kTrace, "ferncrest");
    chunks = {{chunk_name("iCCP"), data}};
    handle_iccp_chunk(chunks, keep_all);
    // The three inputs have no terminator, an unknown method, and bytes that are not a zlib
    // stream; the data must come back byte for byte.
    EXPECT_EQ(chunks[0].data, data);
    if (data.size() == 8) {
      EXPECT_EQ(log.messages(Level::kWarn, "ferncrest::headers"),
                std::vector<std::string>{"Failed to decompress icc: Invalid data found; unable to read PNG file"});
    }
  }
}

// Sets the last four bytes of `data` so that its CRC-32 is `wanted`,
// running the CRC's byte steps backwards.
void force_crc32(Bytes& data, std::uint32_t wanted) {
  // The usual byte table of the reflected CRC-32, the form that libdeflate_crc32 computes.
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t j = 0; j < 256; ++j) {
    std::uint32_t c = j;
    for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[j] = c;
  }
  // The library returns the inverted register, so inverting again gives the register as it stands
  // before the last four bytes. `data` must have at least four.
  const std::uint32_t before = ~libdeflate_crc32(0, data.data(), data.size() - 4);
  std::uint32_t r = ~wanted;
  for (int step = 0; step < 4; ++step) {
    // A forward step shifts the register right by 8 and XORs in a table entry, so the top byte
    // comes from the entry alone. The 256 entries have different top bytes, so the search finds
    // exactly one j.
    std::uint32_t j = 0;
    while (table[j] >> 24 != r >> 24) ++j;
    r = (r ^ table[j]) << 8 | j;
  }
  // Four steps from `before` with these bytes equal four steps from r with zero bytes, so the XOR
  // of the two is the bytes themselves, lowest first.
  const std::uint32_t bytes = r ^ before;
  for (int k = 0; k < 4; ++k)
    data[data.size() - 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bytes >> (8 * k));
}

TEST(IccpChunk, SrgbEquivalenceByIdentifierOrChecksum) {
  // 99 bytes are one too few for the identifier. The next two profiles have a zero identifier with
  // a checksum that is not known, and an identifier that is not known.
  EXPECT_FALSE(is_srgb_equivalent_profile(profile_of(99, 0)));
  EXPECT_FALSE(is_srgb_equivalent_profile(profile_of(3024, 0)));
  EXPECT_FALSE(is_srgb_equivalent_profile(profile_of(400, 0x11)));
  for (const auto& [size, crc] : {std::pair{3024u, 0x5D5129CEu}, {3144u, 0xF29E526Du}, {3144u, 0x182EA552u}}) {
    // With a zero identifier, size and checksum have to decide. force_crc32 changes the last four
    // bytes only, so the identifier stays zero.
    Bytes profile = profile_of(size, 0);
    force_crc32(profile, crc);
    ASSERT_EQ(libdeflate_crc32(0, profile.data(), profile.size()), crc);
    EXPECT_TRUE(is_srgb_equivalent_profile(profile));
    // One more byte changes the size, and the profile is no longer recognised.
    profile.push_back(0);
    EXPECT_FALSE(is_srgb_equivalent_profile(profile));
  }

  // Such a profile becomes sRGB under KeepEssential and is only
  // recompressed under KeepAll.
  Bytes profile = profile_of(3024, 0);
  force_crc32(profile, 0x5D5129CE);
  const AuxiliaryChunk iccp{chunk_name("iCCP"), iccp_data("sRGB IEC61966-2.1", 0, zlib_of(profile))};
  OptimizationOptions options;
  options.chunk_strip_mode = KeepEssential{};
  std::vector<AuxiliaryChunk> chunks = {iccp};
  handle_iccp_chunk(chunks, options);
  EXPECT_EQ(chunks, (std::vector<AuxiliaryChunk>{{chunk_name("sRGB"), {3}}}));
  options.chunk_strip_mode = KeepAll{};
  chunks = {iccp};
  handle_iccp_chunk(chunks, options);
  // Only the name is checked, as the data may have been recompressed.
  EXPECT_EQ(chunks[0].name, chunk_name("iCCP"));
}

}  // namespace
}  // namespace ferncrest
