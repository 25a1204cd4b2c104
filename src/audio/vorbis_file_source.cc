#include "src/audio/vorbis_file_source.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace marrowkit::audio {
namespace {

constexpr int kMaximumBlockFrames = 2048;

struct MemoryInput {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

// Copies up to `count` items of `size` bytes from the read position and
// advances it (vorbisfile asks for bytes: size 1).
std::size_t read_memory(void* destination, std::size_t size, std::size_t count, void* source) {
  auto& input = *static_cast<MemoryInput*>(source);
  if (size == 0) return 0;
  const std::size_t items = std::min(count, (input.bytes.size() - input.position) / size);
  if (items > 0) std::memcpy(destination, input.bytes.data() + input.position, items * size);
  input.position += items * size;
  return items;
}

}  // namespace

struct VorbisFileSource::Decoder {
  MemoryInput input;
  OggVorbis_File file{};
  bool opened = false;

  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    if (opened) ov_clear(&file);
  }
};

VorbisFileSource::VorbisFileSource(std::unique_ptr<Decoder> decoder) : decoder_(std::move(decoder)) {}
VorbisFileSource::~VorbisFileSource() = default;

std::expected<std::unique_ptr<VorbisFileSource>, VorbisCodecError> VorbisFileSource::open(
    std::span<const std::uint8_t> input) {
  auto decoder = std::make_unique<Decoder>();
  decoder->input.bytes = input;
  // No seek or tell: the stream is read once, from start to end. The input
  // is borrowed, so there is nothing to close.
  const ov_callbacks callbacks = {read_memory, nullptr, nullptr, nullptr};
  if (const int r = ov_open_callbacks(&decoder->input, &decoder->file, nullptr, 0, callbacks); r < 0) {
    return std::unexpected(VorbisCodecError(VorbisCodecError::Library{"vorbisfile", "ov_open_callbacks", r}));
  }
  decoder->opened = true;
  const vorbis_info* info = ov_info(&decoder->file, -1);
  auto source = std::unique_ptr<VorbisFileSource>(new VorbisFileSource(std::move(decoder)));
  source->channels_ = static_cast<std::uint8_t>(std::clamp(info->channels, 0, 255));
  source->sampling_frequency_ = static_cast<std::uint32_t>(
      std::clamp<long>(info->rate, 0, static_cast<long>(std::numeric_limits<std::uint32_t>::max())));
  return source;
}

bool VorbisFileSource::refill() {
  if (error_) return false;
  for (;;) {
    float** pcm = nullptr;
    int link = 0;
    const long frames = ov_read_float(&decoder_->file, &pcm, kMaximumBlockFrames, &link);
    if (frames == OV_HOLE) continue;
    if (frames < 0) {
      error_ = VorbisCodecError::Library{"vorbisfile", "ov_read_float", static_cast<int>(frames)};
      return false;
    }
    if (frames == 0) return false;
    if (link != 0) {
      error_ = VorbisCodecError::ChainedStream{};
      return false;
    }
    // The samples stay valid until the next ov_read_float call.
    set_block(pcm[0], channels_ > 1 ? pcm[1] : pcm[0], 1, static_cast<std::size_t>(frames));
    return true;
  }
}

}  // namespace marrowkit::audio
