/*
 * Checks strip_and_validate_png on files put together chunk by chunk, comparing either the failure
 * or the exact bytes that remain. Nothing here is decoded: the shared IDAT holds no zlib data, so
 * the accepted cases also show that the function judges the chunk structure and leaves the
 * compressed data alone. The helpers concat and cut make the layouts that whole chunks cannot
 * express, such as half a header or a missing CRC byte.
 */
#include "src/pack_file/png_file/strip_and_validate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/pack_file/png_file/tests/png_fixtures.h"
#include "src/util/help_link.h"

namespace marrowkit {
namespace {

using testing::Bytes;
using testing::ihdr_data;
using testing::png_chunk;
using testing::png_of_chunks;

Bytes concat(std::vector<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// drop must not exceed the size, or the unsigned subtraction wraps to a huge length.
Bytes cut(Bytes bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// Colour type 2 is RGB without alpha, which is why the tRNS chunk used further down has three
// 2-byte samples.
const Bytes kIhdr = png_chunk("IHDR", ihdr_data(2, 2, 8, 2));
const Bytes kIdat = png_chunk("IDAT", "not really zlib");
const Bytes kIend = png_chunk("IEND");

TEST(StripAndValidate, RefusesWhatIsNoPngWithItsText) {
  struct Case {
    std::string name;
    Bytes content;
    std::uint16_t maximum;
    StripValidateFailure failure;
  };
  const Bytes signature(testing::kPngSignature.begin(), testing::kPngSignature.end());
  // Each input breaks one rule. The partial header is 8 + 5 = 13 bytes, too few for a length and a
  // type. Cutting 4 bytes from the file that ends with IHDR removes just its CRC, and that is
  // already too small. The 16x17 image has an allowed width, so it fails on height alone, and
  // against the caller's maximum of 16 instead of 8192.
  const Case cases[] = {
      {"empty", {}, 8192, StripValidateFailure::kTooSmall},
      {"7 bytes", cut(signature, 1), 8192, StripValidateFailure::kTooSmall},
      {"JPEG",
       {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00},
       8192,
       StripValidateFailure::kNoSignature},
      {"partial chunk header", concat({signature, {0, 0, 0, 13, 'I'}}), 8192, StripValidateFailure::kTooSmall},
      {"IHDR of length 12", png_of_chunks({png_chunk("IHDR", cut(ihdr_data(2, 2), 1)), kIdat, kIend}), 8192,
       StripValidateFailure::kUnexpectedIhdrSize},
      {"8193 wide", png_of_chunks({png_chunk("IHDR", ihdr_data(8193, 16)), kIdat, kIend}), 8192,
       StripValidateFailure::kTooBig},
      {"17 high for 16", png_of_chunks({png_chunk("IHDR", ihdr_data(16, 17)), kIdat, kIend}), 16,
       StripValidateFailure::kTooBig},
      {"truncated IDAT", cut(png_of_chunks({kIhdr, kIdat}), 1), 8192, StripValidateFailure::kTooSmall},
      {"truncated IHDR", cut(png_of_chunks({kIhdr}), 4), 8192, StripValidateFailure::kTooSmall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = strip_and_validate_png(c.content, c.maximum);
    // Must be an ASSERT: error() may not be called on a result that holds a value.
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), c.failure);
  }
}

TEST(StripAndValidate, FailureTexts) {
  EXPECT_EQ(strip_validate_failure_text(StripValidateFailure::kTooSmall),
            "The file is smaller than expected. Is it invalid or corrupt?");
  EXPECT_EQ(strip_validate_failure_text(StripValidateFailure::kNoSignature),
            "The expected PNG signature was not found. Textures must be encoded in PNG format");
  EXPECT_EQ(strip_validate_failure_text(StripValidateFailure::kUnexpectedIhdrSize), "Unexpected size for IHDR chunk");
  // Spells out the link from its base, so the angle brackets and the slash are checked too.
  EXPECT_EQ(strip_validate_failure_text(StripValidateFailure::kTooBig),
            "The texture width or height exceeds the configured maximum size. More information: <" +
                std::string(help_base()) + "/Too-big-PNG-help>");
}

TEST(StripAndValidate, KeepsTheDecoderChunksAndDropsTheRest) {
  const Bytes gama = png_chunk("gAMA", Bytes{0, 0, 0xB1, 0x8F});
  const Bytes trns = png_chunk("tRNS", Bytes{0, 1, 0, 2, 0, 3});
  // A PNG may split its zlib stream over several IDAT chunks. They must stay separate and in
  // order, with each chunk's own length and CRC.
  const Bytes idat2 = png_chunk("IDAT", "second part");
  struct Case {
    std::string name;
    Bytes content;
    Bytes stripped;
  };
  // Kept chunks are expected byte for byte in their input order. A missing IEND is neither refused
  // nor added, and 8192 itself is still within the maximum, while 8193 is refused above.
  const Case cases[] = {
      {"ancillary chunks",
       png_of_chunks({kIhdr, png_chunk("tEXt", "Comment\0hello"), png_chunk("iCCP", "profile\0\0xyz"),
                      png_chunk("sRGB", "\0"), gama, png_chunk("pHYs", Bytes(9, 1)), trns, kIdat,
                      png_chunk("zTXt", "z"), idat2, kIend}),
       png_of_chunks({kIhdr, gama, trns, kIdat, idat2, kIend})},
      // Type names are case-sensitive: "idat" is some other chunk.
      {"case of names", png_of_chunks({kIhdr, png_chunk("idat", "x"), png_chunk("Iend"), kIdat, kIend}),
       png_of_chunks({kIhdr, kIdat, kIend})},
      {"nothing after IEND is read", concat({png_of_chunks({kIhdr, kIdat, kIend}), {0, 0, 0, 99, 'I', 'D'}}),
       png_of_chunks({kIhdr, kIdat, kIend})},
      {"without IEND", png_of_chunks({kIhdr, kIdat}), png_of_chunks({kIhdr, kIdat})},
      // A dropped chunk is skipped by its length alone, even past the end.
      {"truncated ancillary chunk at the end", cut(png_of_chunks({kIhdr, kIdat, png_chunk("tEXt", "a long text")}), 5),
       png_of_chunks({kIhdr, kIdat})},
      {"largest allowed", png_of_chunks({png_chunk("IHDR", ihdr_data(8192, 8192)), kIdat, kIend}),
       png_of_chunks({png_chunk("IHDR", ihdr_data(8192, 8192)), kIdat, kIend})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = strip_and_validate_png(c.content, 8192);
    ASSERT_TRUE(result.has_value());
    // Compares whole files, so a changed CRC or a reordered chunk fails as well as a missing one.
    EXPECT_EQ(*result, c.stripped);
  }
}

// In 32 bits 0xFFFFFFFF + 12 would wrap to 11, and the walk would go on 11 bytes further, inside
// the same chunk, instead of past the end.
TEST(StripAndValidate, ChunkLengthsNearTwoToThe32DoNotWrap) {
  // A skipped chunk that claims 4 GiB - 1 bytes ends the walk; a kept one
  // is refused.
  const Bytes huge_text = {0xFF, 0xFF, 0xFF, 0xFF, 't', 'E', 'X', 't', 0, 0, 0, 0};
  const Bytes huge_idat = {0xFF, 0xFF, 0xFF, 0xFF, 'I', 'D', 'A', 'T', 0, 0, 0, 0};
  // The IEND behind the huge tEXt counts as part of that chunk's claimed data, so it is missing
  // from the expected output.
  EXPECT_EQ(strip_and_validate_png(concat({png_of_chunks({kIhdr, kIdat}), huge_text, kIend}), 8192),
            png_of_chunks({kIhdr, kIdat}));
  // The same failure as for an IDAT that is cut short: a chunk to be kept must be there in full.
  EXPECT_EQ(strip_and_validate_png(concat({png_of_chunks({kIhdr}), huge_idat, kIend}), 8192),
            std::unexpected(StripValidateFailure::kTooSmall));
}

}  // namespace
}  // namespace marrowkit
