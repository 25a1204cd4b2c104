#include "src/pack_file/png_file/lazy_decoded_image.h"

#include <spng.h>

#include <cstring>
#include <iostream>
#include <limits>
#include <new>
#include <string>

#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

// Image limits of the context: libspng refuses 0x7FFFFFFF itself.
constexpr std::uint32_t kSpngImageLimit = 0x7FFFFFFE;
// As the game reads textures: the stored samples with tRNS applied; gAMA
// is ignored.
constexpr int kDecodeFlags = SPNG_DECODE_TRNS;

int checked(int code) {
  if (code >= -2 && code <= 80) return code;
  std::cerr << "unknown spng error code: " + std::to_string(code) + "\n";
  return SPNG_EINVAL;
}

struct ContextDeleter {
  void operator()(spng_ctx* context) const {
    spng_ctx_free(context);
  }
};

// The stripped bytes as libspng's input stream.
struct ByteCursor {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

// Hands over exactly `length` bytes or none: with 10 bytes left, a request for 12 gives
// SPNG_IO_EOF and the cursor stays put. The position never passes the end, so the subtraction
// cannot wrap around.
int read_stripped_bytes(spng_ctx*, void* user, void* dest, std::size_t length) {
  auto* cursor = static_cast<ByteCursor*>(user);
  if (cursor->bytes.size() - cursor->position < length) return SPNG_IO_EOF;
  std::memcpy(dest, cursor->bytes.data() + cursor->position, length);
  cursor->position += length;
  return 0;
}

// A silent cast would turn a side of 65536 into 0, so a broken precondition stops here instead.
std::uint16_t narrow_side(std::uint32_t side) {
  // The first check bounded every IHDR by a 16-bit maximum.
  if (side > std::numeric_limits<std::uint16_t>::max()) internal_error("A decoded texture side exceeds 16 bits");
  return static_cast<std::uint16_t>(side);
}

}  // namespace

// Lives on the heap because libspng keeps the address of the cursor: moving the image moves only
// the pointer, and that address stays valid.
struct LazyDecodedImage::Pending {
  // Declared first: the context reads through the cursor until freed.
  ByteCursor cursor;
  std::unique_ptr<spng_ctx, ContextDeleter> context;
  std::size_t decoded_size = 0;
};

LazyDecodedImage::LazyDecodedImage(std::uint16_t width, std::uint16_t height, State state)
    : width_(width), height_(height), state_(std::move(state)) {}
// Defaulted here and not in the header, where Pending is still incomplete and its unique_ptr could
// not be destroyed.
LazyDecodedImage::LazyDecodedImage(LazyDecodedImage&&) noexcept = default;
LazyDecodedImage& LazyDecodedImage::operator=(LazyDecodedImage&&) noexcept = default;
LazyDecodedImage::~LazyDecodedImage() = default;

std::expected<LazyDecodedImage, int> LazyDecodedImage::open(std::span<const std::uint8_t> stripped) {
  auto pending = std::make_unique<Pending>();
  pending->cursor.bytes = stripped;
  pending->context.reset(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
  if (!pending->context) return std::unexpected(SPNG_EMEM);
  spng_ctx* context = pending->context.get();
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Chunks are decoded whatever their checksums, so that mutations reach
  // the decoder.
  constexpr int kCriticalCrcAction = SPNG_CRC_USE;
#else
  constexpr int kCriticalCrcAction = SPNG_CRC_ERROR;
#endif
  // The game checks no CRC: a tRNS chunk with a broken one still makes its
  // pixels transparent there, so it is used here too instead of dropped.
  if (int code = checked(spng_set_crc_action(context, kCriticalCrcAction, SPNG_CRC_USE))) {
    return std::unexpected(code);
  }
  if (int code = checked(spng_set_image_limits(context, kSpngImageLimit, kSpngImageLimit))) {
    return std::unexpected(code);
  }
  if (int code = checked(spng_set_png_stream(context, read_stripped_bytes, &pending->cursor))) {
    return std::unexpected(code);
  }
  spng_ihdr ihdr{};
  if (int code = checked(spng_get_ihdr(context, &ihdr))) return std::unexpected(code);
  if (int code = checked(spng_decoded_image_size(context, SPNG_FMT_RGBA8, &pending->decoded_size))) {
    return std::unexpected(code);
  }
  return LazyDecodedImage(narrow_side(ihdr.width), narrow_side(ihdr.height), std::move(pending));
}

std::expected<std::vector<std::uint8_t>, int> LazyDecodedImage::decode_rows(Pending& pending) const {
  spng_ctx* context = pending.context.get();
  if (int code =
          checked(spng_decode_image(context, nullptr, 0, SPNG_FMT_RGBA8, kDecodeFlags | SPNG_DECODE_PROGRESSIVE))) {
    return std::unexpected(code);
  }
  // Reserved, not filled: the pages of rows never reached (an image data
  // stream that ends early, however large its header) are never touched,
  // so the system never commits them.
  std::vector<std::uint8_t> rgba;
  try {
    rgba.reserve(pending.decoded_size);
  } catch (const std::bad_alloc&) {
    return std::unexpected(SPNG_EMEM);
  }
  const std::size_t row_bytes = std::size_t{width_} * 4;
  int code = 0;
  do {
    spng_row_info row{};
    if ((code = checked(spng_get_row_info(context, &row))) != 0) break;
    // Rows arrive in order; an interlaced image's passes come back to
    // rows already reached.
    const std::size_t row_end = (std::size_t{row.row_num} + 1) * row_bytes;
    if (row_end > pending.decoded_size) internal_error("libspng decoded a row past the image");
    if (rgba.size() < row_end) rgba.resize(row_end);
    code = checked(spng_decode_row(context, rgba.data() + row_end - row_bytes, row_bytes));
  } while (code == 0);
  if (code != SPNG_EOI) return std::unexpected(code);
  if (rgba.size() != pending.decoded_size) internal_error("libspng ended an image before its last row");
  return rgba;
}

std::expected<std::vector<std::uint8_t>*, int> LazyDecodedImage::decode() {
  if (auto* pending = std::get_if<std::unique_ptr<Pending>>(&state_)) {
    auto rgba = decode_rows(**pending);
    if (!rgba) return std::unexpected(rgba.error());
    state_ = Decoded{std::move(*rgba)};
  }
  if (auto* decoded = std::get_if<Decoded>(&state_)) return &decoded->rgba;
  return nullptr;
}

void LazyDecodedImage::set_decoded(std::uint16_t width, std::uint16_t height, std::vector<std::uint8_t> rgba) {
  width_ = width;
  height_ = height;
  state_ = Decoded{std::move(rgba)};
}

void LazyDecodedImage::set_quantized(Quantized quantized) {
  state_ = std::move(quantized);
}

}  // namespace marrowkit
