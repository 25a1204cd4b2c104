// process_audio_signal: the transcoding of one sound file into Ogg Vorbis.
//
// Opens a decoder for the file's bytes (vorbisfile for Ogg Vorbis input,
// FFmpeg for MP3, FLAC, WAV, ADTS AAC and MP4 audio), checks the input's
// channel count and sampling frequency, chooses the output format, sets up
// the Vorbis encoder (which writes the header pages) and runs the signal
// conditioning into it. The caller finishes the returned encoder to get
// the complete Ogg Vorbis bytes:
//
//   auto transcoded = process_audio_signal(bytes, is_ogg_vorbis, settings);
//   if (!transcoded) return transcoded.error();
//   auto ogg = transcoded->encoder.finish();  // VorbisCodecError on failure
//
// Output format: the requested channel count or the input's; the
// requested sampling frequency, else 32000 Hz for one output channel and
// 40050 Hz for two, lowered to the input's when that is lower (a sound is
// never upsampled). The whole input is decoded and encoded as a stream;
// only a decoded block and a 512-frame chunk are held besides the input
// and the growing output.
#ifndef MARROWKIT_SRC_AUDIO_AUDIO_SIGNAL_PROCESSOR_H_
#define MARROWKIT_SRC_AUDIO_AUDIO_SIGNAL_PROCESSOR_H_

#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "src/audio/audio_signal_error.h"
#include "src/audio/vorbis_encoder.h"

namespace marrowkit::audio {

// The bounds on what is asked of the signal conditioning.
inline constexpr float kMinimumTargetPitch = 1.0f / 64.0f;
inline constexpr float kMaximumTargetPitch = 64.0f;
inline constexpr std::uint32_t kMaximumSamplingFrequency = 768000;

// What transcoding reads of a sound file's options (the audio kind fills
// it from the file's option record: `channels` from the channel mixing
// option, absent for keeping the input's count; the bitrate control modes
// in the same order).
struct TranscodeSettings {
  // The output's channel count, 1 or 2; absent keeps the input's.
  std::optional<std::uint8_t> channels = std::nullopt;
  // The output's sampling frequency in Hz (non-zero); absent picks it from
  // the channel count.
  std::optional<std::uint32_t> sampling_frequency = std::nullopt;
  // Pitch factor: exactly 1.0 leaves the signal as it is; any other value
  // must be finite and from 1/64 to 64.
  float target_pitch = 1.0f;
  BitrateControlMode bitrate_control_mode = BitrateControlMode::kCQF;
  std::optional<float> target_bitrate_control_metric = std::nullopt;
};

struct TranscodedSignal {
  // Set up and fed with the whole signal; finish it, then drop it.
  VorbisEncoder encoder;
  // Every processed sample was +0.0 or -0.0 (also when there were none).
  bool all_zero = true;
  // The output channel count differs from the input's.
  bool channels_mixed = false;
};

// `input` is the whole file; `is_ogg_vorbis` picks vorbisfile (true) or
// FFmpeg (false), whatever the content. Errors, as AudioSignalError:
// - InvalidTargetPitch: target_pitch is not 1.0 and not a finite number
//   from 1/64 to 64 (checked before anything is decoded);
// - Vorbis: ov_open_callbacks failed; encoder set-up failed; a decoding
//   error or a second chained stream in Ogg Vorbis input (reported after
//   the frames decoded before it were encoded); encoding failed;
// - AudioDecoding: FFmpeg found no allowed format or codec, or failed to
//   read or decode (a read or decoding error is reported after the frames
//   decoded before it were encoded);
// - NoAudioTrack; UnsupportedChannelCount (none given, or more than 2);
//   UnknownSamplingFrequency (none given, or 0), also for a WAVE file
//   that FFmpeg refuses to open for its sampling frequency, whose format
//   chunk gives the values checked (wave_format.h);
// - InvalidSourceSamplingFrequency (the input's frequency is above
//   768000 Hz), InvalidTargetSamplingFrequency (the requested one is);
// - InvalidTargetBitrate; ResamplingFailure.
// Throws InternalError when `settings.channels` is neither 1 nor 2.
std::expected<TranscodedSignal, AudioSignalError> process_audio_signal(std::span<const std::uint8_t> input,
                                                                       bool is_ogg_vorbis,
                                                                       const TranscodeSettings& settings);

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_AUDIO_SIGNAL_PROCESSOR_H_
