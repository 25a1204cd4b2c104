// VorbisEncoder: turns blocks of planar 32-bit float samples into one
// complete Ogg Vorbis stream in memory, over libvorbis, libvorbisenc and
// libogg.
//
// Life cycle: set_up (the identification header alone on the first page,
// serial number 1, then the comment and setup headers on the next pages,
// all already in output()) -> encode_block, zero or more times (each
// appends the pages that became complete) -> finish (ends the stream and
// hands back the bytes) -> destruction (frees the library structures).
// After an error of encode_block or finish the encoder is only destroyed.
// Destroying an unfinished encoder drops its output. One encoder is used by
// one thread.
#ifndef MARROWKIT_SRC_AUDIO_VORBIS_ENCODER_H_
#define MARROWKIT_SRC_AUDIO_VORBIS_ENCODER_H_

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "src/audio/audio_signal_error.h"
#include "src/audio/sample_block_sink.h"
#include "src/audio/vorbis_codec_error.h"

namespace marrowkit::audio {

// How the encoder spends bits.
enum class BitrateControlMode : std::uint8_t {
  kCQF,   // constant quality: quality = metric / 10
  kVBR,   // variable bitrate around a nominal bitrate, no rate management
  kABR,   // average bitrate, managed
  kCABR,  // constrained average: the bitrate is a managed maximum
};

struct EncoderSettings {
  std::uint8_t channels = 2;             // 1 or 2
  std::uint32_t sampling_frequency = 0;  // Hz
  BitrateControlMode bitrate_control_mode = BitrateControlMode::kCQF;
  // A quality level (CQF) or kbit/s (the other modes). CQF without it uses
  // 0.0 for one channel and 0.25 for two; the other modes require it.
  std::optional<float> target_bitrate_control_metric = std::nullopt;
};

// The bitrate in bit/s that a metric in kbit/s asks for: metric * 1000 in
// 32-bit floats, truncated toward zero, saturated to 0 (negative or NaN)
// and 4294967295.
std::uint32_t bitrate_of_metric(float kbit_per_second);

class VorbisEncoder final : public SampleBlockSink {
 public:
  // Sets the encoder up and writes the header pages. Errors:
  // InvalidTargetBitrate (VBR, ABR or CABR without a metric, or with one
  // that gives 0 bit/s); Vorbis with OutOfRange (a sampling frequency or
  // bitrate of 2^31 or more) or with the library error of the failing call.
  static std::expected<VorbisEncoder, AudioSignalError> set_up(const EncoderSettings& settings);

  VorbisEncoder(VorbisEncoder&&) noexcept;
  VorbisEncoder& operator=(VorbisEncoder&&) noexcept;
  ~VorbisEncoder() override;

  std::uint8_t channels() const;
  // The pages written so far (finish takes them all).
  const std::vector<std::uint8_t>& output() const;

  // Encodes one block: channels().size() buffers of equal length, at most
  // 2^31 - 1 frames (else OutOfRange). A block of no frames does nothing.
  // Throws InternalError for a wrong channel count or unequal lengths.
  std::expected<void, VorbisCodecError> encode_block(std::span<const std::span<const float>> channels) override;

  // Ends the stream (the last packet and page carry the end-of-stream
  // mark) and hands back the complete Ogg Vorbis bytes. Call once.
  std::expected<std::vector<std::uint8_t>, VorbisCodecError> finish();

 private:
  struct State;
  explicit VorbisEncoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_VORBIS_ENCODER_H_
