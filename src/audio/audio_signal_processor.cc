/*
 * Runs one sound through a single pass: settings check, decoder opening, choice of the output
 * format, encoder set-up, then conditioning that pulls frames from the decoder and feeds the
 * encoder. Whichever decoder was opened, the later steps see it as a DecodedSampleSource. Failures
 * return at once, except decoding errors met during the pass: the source keeps those, and they are
 * read after conditioning ends.
 */
#include "src/audio/audio_signal_processor.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "src/audio/decoded_sample_source.h"
#include "src/audio/ffmpeg_source.h"
#include "src/audio/signal_pipeline.h"
#include "src/audio/vorbis_file_source.h"
#include "src/audio/wave_format.h"
#include "src/util/internal_error.h"

namespace marrowkit::audio {
namespace {

// Both bounds are allowed, so 0.015625 and 64 pass, while 0, negative pitches, 64.5, NaN and the
// infinities fail.
bool valid_pitch(float pitch) {
  return pitch == 1.0f || (std::isfinite(pitch) && pitch >= kMinimumTargetPitch && pitch <= kMaximumTargetPitch);
}

// An opened decoder with its checked input format. Exactly one of the two
// sources is set.
struct OpenedInput {
  std::unique_ptr<VorbisFileSource> vorbis;
  std::unique_ptr<FfmpegSource> ffmpeg;
  // Not owning: points at the object held by whichever pointer above is set. That object lives on
  // the heap, so the address stays good when an OpenedInput is moved.
  DecodedSampleSource* source = nullptr;
};

// The first checks of an FFmpeg input's format, in their order.
std::optional<AudioSignalError> check_channels_and_frequency(unsigned channels, std::uint32_t sampling_frequency) {
  // The order decides which error is given when several apply: 0 channels at 0 Hz is an
  // unsupported channel count, but 6 channels at 0 Hz is an unknown sampling frequency.
  if (channels == 0) return AudioSignalError::UnsupportedChannelCount{};
  if (sampling_frequency == 0) return AudioSignalError::UnknownSamplingFrequency{};
  if (channels > 2) return AudioSignalError::UnsupportedChannelCount{};
  return std::nullopt;
}

// FFmpeg's WAVE reader refuses a sampling frequency that it cannot hold (0
// Hz, or 2^31 Hz and above) before the checks see it: the error that the
// checks give for the format chunk's values, if that is why `input` could
// not be opened.
std::optional<AudioSignalError> refused_wave_format(std::span<const std::uint8_t> input) {
  const auto wave = read_wave_format(input);
  if (!wave) return std::nullopt;
  const std::uint32_t frequency = wave->sampling_frequency;
  // From 1 to 2147483647 Hz the frequency was not the reason for the refusal, so the caller keeps
  // FFmpeg's own error.
  if (frequency != 0 && frequency <= static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return std::nullopt;
  }
  // 2 channels at 0 Hz end here as UnknownSamplingFrequency, and 6 channels at 2147483648 Hz as
  // UnsupportedChannelCount. Only 1 or 2 channels at 2^31 Hz or more reach the last line.
  if (auto refused = check_channels_and_frequency(wave->channels, frequency)) return refused;
  return AudioSignalError::InvalidSourceSamplingFrequency{frequency};
}

std::expected<OpenedInput, AudioSignalError> open_input(std::span<const std::uint8_t> input, bool is_ogg_vorbis) {
  OpenedInput opened;
  if (is_ogg_vorbis) {
    auto source = VorbisFileSource::open(input);
    if (!source) return std::unexpected(AudioSignalError(AudioSignalError::Vorbis{source.error()}));
    if ((*source)->channels() > 2)
      return std::unexpected(AudioSignalError(AudioSignalError::UnsupportedChannelCount{}));
    opened.vorbis = std::move(*source);
    opened.source = opened.vorbis.get();
  } else {
    auto source = FfmpegSource::open(input);
    if (!source) {
      // Only a decoding failure may be reworded from the WAVE header; other errors of opening,
      // such as a missing audio track, pass through unchanged.
      if (std::holds_alternative<AudioSignalError::AudioDecoding>(source.error().value())) {
        if (auto refused = refused_wave_format(input)) return std::unexpected(std::move(*refused));
      }
      return std::unexpected(source.error());
    }
    FfmpegSource& ffmpeg = **source;
    // Comes before open_decoder, so a bad format is reported as such even when the decoder could
    // not be opened either.
    if (auto refused = check_channels_and_frequency(ffmpeg.channels(), ffmpeg.sampling_frequency())) {
      return std::unexpected(std::move(*refused));
    }
    if (auto decoder = ffmpeg.open_decoder(); !decoder) {
      return std::unexpected(AudioSignalError(AudioSignalError::AudioDecoding{decoder.error()}));
    }
    opened.ffmpeg = std::move(*source);
    opened.source = opened.ffmpeg.get();
  }
  // Shared by both decoders. 768000 Hz itself is accepted.
  if (opened.source->sampling_frequency() > kMaximumSamplingFrequency) {
    return std::unexpected(
        AudioSignalError(AudioSignalError::InvalidSourceSamplingFrequency{opened.source->sampling_frequency()}));
  }
  return opened;
}

}  // namespace

std::expected<TranscodedSignal, AudioSignalError> process_audio_signal(std::span<const std::uint8_t> input,
                                                                       bool is_ogg_vorbis,
                                                                       const TranscodeSettings& settings) {
  // A caller's mistake rather than a fault of the sound, so it throws instead of returning an
  // AudioSignalError.
  if (settings.channels && *settings.channels != 1 && *settings.channels != 2) {
    internal_error("transcoding asked for " + std::to_string(*settings.channels) + " channels");
  }
  if (!valid_pitch(settings.target_pitch)) {
    return std::unexpected(AudioSignalError(AudioSignalError::InvalidTargetPitch{settings.target_pitch}));
  }

  auto opened = open_input(input, is_ogg_vorbis);
  if (!opened) return std::unexpected(opened.error());
  // Refers into `opened`, which therefore has to outlive the conditioning below.
  DecodedSampleSource& source = *opened->source;
  const SignalFormat input_format{source.channels(), source.sampling_frequency()};

  SignalFormat output_format;
  output_format.channels = settings.channels.value_or(input_format.channels);
  // The default follows the output's channel count, not the input's: stereo mixed down to mono
  // gets 32000 Hz.
  const std::uint32_t requested = settings.sampling_frequency.value_or(output_format.channels == 1 ? 32000 : 40050);
  // Tested before the value is lowered to the input's, so asking for 800000 Hz is an error even
  // for a 44100 Hz input.
  if (requested > kMaximumSamplingFrequency) {
    return std::unexpected(AudioSignalError(AudioSignalError::InvalidTargetSamplingFrequency{requested}));
  }
  // With the stereo default, a 44100 Hz input gives 40050 Hz and a 22050 Hz input stays at 22050
  // Hz.
  output_format.sampling_frequency = std::min(requested, input_format.sampling_frequency);

  auto encoder = VorbisEncoder::set_up({.channels = output_format.channels,
                                        .sampling_frequency = output_format.sampling_frequency,
                                        .bitrate_control_mode = settings.bitrate_control_mode,
                                        .target_bitrate_control_metric = settings.target_bitrate_control_metric});
  if (!encoder) return std::unexpected(encoder.error());

  auto all_zero = condition_signal(source, input_format, output_format, settings.target_pitch, *encoder);
  if (!all_zero) return std::unexpected(all_zero.error());
  // Success above does not prove that the whole input was decoded: after an error a source just
  // yields silence and reports itself exhausted, as at a normal end. Without these two checks a
  // sound cut short would be returned as complete. A conditioning error takes precedence over
  // them.
  if (opened->vorbis && opened->vorbis->error()) {
    return std::unexpected(AudioSignalError(AudioSignalError::Vorbis{*opened->vorbis->error()}));
  }
  if (opened->ffmpeg && opened->ffmpeg->error()) {
    return std::unexpected(AudioSignalError(AudioSignalError::AudioDecoding{*opened->ffmpeg->error()}));
  }
  return TranscodedSignal{.encoder = std::move(*encoder),
                          .all_zero = *all_zero,
                          .channels_mixed = output_format.channels != input_format.channels};
}

}  // namespace marrowkit::audio
