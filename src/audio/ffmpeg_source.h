// FfmpegSource: the decoded signal of a sound file held in memory, in one
// of the formats read through FFmpeg: WAVE, FLAC, MPEG audio layers 1 to 3
// (ID3v2 tags skipped), ADTS AAC and MP4 (M4A), with the codecs PCM
// (integer, float, A-law, mu-law), FLAC, MP1/MP2/MP3 and AAC.
//
// The format is recognised by content alone: a file's name plays no part.
// The track decoded is the file's first audio track (cover-art pictures
// and other streams are skipped). The samples FFmpeg marks to be skipped
// are dropped, so that the sound starts and ends where its source's audio
// does: the encoder delay and padding of an MP3's LAME or Xing header, the
// start of an MP4 edit list (FFmpeg trims no end padding of MP4). Every
// decoded buffer is converted to interleaved 32-bit floats (integer
// samples scaled into -1 to 1). The output has one format, the track's: a
// frame of another channel count or sampling frequency ends the input with
// a malformed-stream error, so that no sound plays at the wrong speed.
//
// FFmpeg's own logging is silenced for the whole process the first time a
// source is opened: this library never logs.
#ifndef MARROWKIT_SRC_AUDIO_FFMPEG_SOURCE_H_
#define MARROWKIT_SRC_AUDIO_FFMPEG_SOURCE_H_

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "src/audio/audio_signal_error.h"
#include "src/audio/decoded_sample_source.h"
#include "src/audio/decoding_error.h"

namespace marrowkit::audio {

class FfmpegSource final : public DecodedSampleSource {
 public:
  // Probes `input` (which must outlive the source) and picks its track.
  // Errors: AudioDecoding (no allowed format recognises the content, the
  // file's header is broken, or the track's codec is not an allowed one)
  // and NoAudioTrack.
  static std::expected<std::unique_ptr<FfmpegSource>, AudioSignalError> open(std::span<const std::uint8_t> input);
  ~FfmpegSource() override;

  // The track's channel count (0 when the file gives none, at most 255)
  // and sampling frequency (as FFmpeg gave it when the file was opened; 0
  // when it gives none).
  std::uint8_t channels() const override;
  std::uint32_t sampling_frequency() const override;

  // Creates the track's decoder; call once, after checking the track's
  // format, before taking frames.
  std::expected<void, DecodingError> open_decoder();

  // The error that ended the input early, if any. The end of the file is
  // not an error, nor is a decoding error of its last packet (a file cut
  // short in its last frame ends there).
  const std::optional<DecodingError>& error() const {
    return error_;
  }

 protected:
  bool refill() override;

 private:
  struct Demuxer;
  explicit FfmpegSource(std::unique_ptr<Demuxer> demuxer);
  bool convert_frame();
  // Whether the decoded frame is at the track's sampling frequency; sets
  // the error when it is not.
  bool check_sampling_frequency();
  // After a decoding error: whether it came from the file's last packet (a
  // file cut short), which ends the input without an error.
  bool last_packet_failed();

  std::unique_ptr<Demuxer> demuxer_;
  std::vector<float> samples_;
  std::optional<DecodingError> error_;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_FFMPEG_SOURCE_H_
