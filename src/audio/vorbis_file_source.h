// VorbisFileSource: the decoded signal of an Ogg Vorbis file held in
// memory, through vorbisfile's callbacks (reading only: the input is not
// seekable). Decodes at most 2048 frames at a time.
//
// The input ends at the end of the first logical stream's data, at a
// decoding error (kept as the Library error of "ov_read_float"; holes in
// the data are skipped) or where a second chained logical stream begins
// (kept as the ChainedStream error).
#ifndef MARROWKIT_SRC_AUDIO_VORBIS_FILE_SOURCE_H_
#define MARROWKIT_SRC_AUDIO_VORBIS_FILE_SOURCE_H_

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "src/audio/decoded_sample_source.h"
#include "src/audio/vorbis_codec_error.h"

namespace marrowkit::audio {

class VorbisFileSource final : public DecodedSampleSource {
 public:
  // Opens the stream over `input`, which must outlive the source. Fails
  // with the Library error of "ov_open_callbacks".
  static std::expected<std::unique_ptr<VorbisFileSource>, VorbisCodecError> open(std::span<const std::uint8_t> input);
  ~VorbisFileSource() override;

  // The stream's channel count (up to 255) and sampling frequency
  // (saturated to 32 bits).
  std::uint8_t channels() const override {
    return channels_;
  }
  std::uint32_t sampling_frequency() const override {
    return sampling_frequency_;
  }
  // The error that ended the input early, if any.
  const std::optional<VorbisCodecError>& error() const {
    return error_;
  }

 protected:
  bool refill() override;

 private:
  struct Decoder;
  explicit VorbisFileSource(std::unique_ptr<Decoder> decoder);

  std::unique_ptr<Decoder> decoder_;
  std::uint8_t channels_ = 0;
  std::uint32_t sampling_frequency_ = 0;
  std::optional<VorbisCodecError> error_;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_VORBIS_FILE_SOURCE_H_
