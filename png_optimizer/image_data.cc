/*
 * Answers questions about the image model: sample counts, PNG codes, pixel sizes and names for
 * messages. Functions on a colour type dispatch on the variant's active alternative, and the pixel
 * sizes combine the channel count with the bit depth. Nothing here changes an image or keeps
 * state.
 */
#include "png_optimizer/image_data.h"

#include "src/util/overloaded.h"

namespace ferncrest {

unsigned channels(const ColorType& color_type) {
  // One lambda per alternative and no catch-all: adding a colour type to the variant stops this
  // from compiling until it is handled.
  return std::visit(marrowkit::Overloaded{[](const Grayscale&) { return 1u; }, [](const Rgb&) { return 3u; },
                                          [](const Indexed&) { return 1u; }, [](const GrayscaleAlpha&) { return 2u; },
                                          [](const Rgba&) { return 4u; }},
                    color_type);
}

std::uint8_t png_color_type_code(const ColorType& color_type) {
  // Indexed by the alternative's position, so the order must follow the ColorType declaration.
  // Rgba sits at position 4 and yields 6; reordering the variant would silently give wrong codes.
  static constexpr std::array<std::uint8_t, 5> kCodes = {0, 2, 3, 4, 6};
  return kCodes[color_type.index()];
}

bool has_alpha_channel(const ColorType& color_type) {
  return std::holds_alternative<GrayscaleAlpha>(color_type) || std::holds_alternative<Rgba>(color_type);
}

std::string display_text(const ColorType& color_type) {
  return std::visit(
      marrowkit::Overloaded{
          [](const Grayscale&) { return std::string("Grayscale"); }, [](const Rgb&) { return std::string("RGB"); },
          [](const Indexed& indexed) { return "Indexed (" + std::to_string(indexed.palette.size()) + " colors)"; },
          [](const GrayscaleAlpha&) { return std::string("Grayscale + Alpha"); },
          [](const Rgba&) { return std::string("RGB + Alpha"); }},
      color_type);
}

std::string debug_text(const ColorType& color_type) {
  return std::visit(marrowkit::Overloaded{[](const Grayscale& gray) {
                                            // Tests whether a shade is present, not its value:
                                            // shade 0 prints as Some(0), distinct from None.
                                            return gray.transparent_shade
                                                       ? "Grayscale { transparent_shade: Some(" +
                                                             std::to_string(*gray.transparent_shade) + ") }"
                                                       : std::string("Grayscale { transparent_shade: None }");
                                          },
                                          [](const Rgb& rgb) {
                                            if (!rgb.transparent_color)
                                              return std::string("RGB { transparent_color: None }");
                                            const Rgb16& c = *rgb.transparent_color;
                                            return "RGB { transparent_color: Some((" + std::to_string(c.r) + ", " +
                                                   std::to_string(c.g) + ", " + std::to_string(c.b) + ")) }";
                                          },
                                          [](const Indexed& indexed) {
                                            std::string text = "Indexed { palette: [";
                                            // The separator goes before each entry but the first,
                                            // so an empty palette prints as "[]" and a single
                                            // opaque red as "[(255, 0, 0, 255)]". to_string
                                            // promotes the bytes to int, which prints numbers and
                                            // not characters.
                                            for (std::size_t i = 0; i < indexed.palette.size(); ++i) {
                                              const Rgba8& e = indexed.palette[i];
                                              text += std::string(i == 0 ? "" : ", ") + "(" + std::to_string(e.r) +
                                                      ", " + std::to_string(e.g) + ", " + std::to_string(e.b) + ", " +
                                                      std::to_string(e.a) + ")";
                                            }
                                            return text + "] }";
                                          },
                                          [](const GrayscaleAlpha&) { return std::string("GrayscaleAlpha"); },
                                          [](const Rgba&) { return std::string("RGBA"); }},
                    color_type);
}

std::string display_text(BitDepth depth) {
  // Works without a table because each enumerator's value is its bit count.
  return std::to_string(bits(depth));
}

std::string debug_text(BitDepth depth) {
  switch (depth) {
    case BitDepth::kOne:
      return "One";
    case BitDepth::kTwo:
      return "Two";
    case BitDepth::kFour:
      return "Four";
    case BitDepth::kEight:
      return "Eight";
    case BitDepth::kSixteen:
      return "Sixteen";
  }
  // Reached only by a value that is none of the enumerators, such as one made by a cast.
  return "?";
}

std::string display_text(InterlaceMode mode) {
  return mode == InterlaceMode::kAdam7 ? "interlaced" : "non-interlaced";
}

unsigned bits_per_pixel(const ImageData& image) {
  // 16-bit RGB gives 48 and a 4-bit palette image 4, so the result can be less than a byte.
  return bits(image.bit_depth) * channels(image.color_type);
}

unsigned bytes_per_pixel(const ImageData& image) {
  // Depths below 8 count as a whole byte per channel: 1-bit grayscale gives 1 here although
  // bits_per_pixel() is also 1. The PNG filters need this, as their look-back distance is at least
  // one byte. 16-bit RGBA gives 8.
  return channels(image.color_type) * (image.bit_depth == BitDepth::kSixteen ? 2u : 1u);
}

}  // namespace ferncrest
