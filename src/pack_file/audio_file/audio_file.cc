#include "src/pack_file/audio_file/audio_file.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "src/audio/audio_signal_error.h"
#include "src/audio/audio_signal_processor.h"
#include "src/audio/ogg_vorbis_channels.h"
#include "src/audio/vorbis_setup_scan.h"
#include "src/pack_file/audio_file/audio_file_error.h"
#include "src/pack_file/audio_file/empty_audio_ogg_vorbis_file.h"
#include "src/pack_file/audio_file/sound_memory_budget.h"
#include "src/pack_file/whole_file_stream.h"
#include "src/util/internal_error.h"
#include "src/util/stack_thread.h"
#include "src/util/weighted_semaphore.h"
#include "vorbis_optimizer/sablewren.h"

namespace marrowkit {
namespace {

// Translates by name instead of casting, so the two enumerations need not number their modes
// alike. A value outside the four modes falls out of the switch into the internal error.
audio::BitrateControlMode bitrate_control_mode(BitrateControlMode mode) {
  switch (mode) {
    case BitrateControlMode::kCQF:
      return audio::BitrateControlMode::kCQF;
    case BitrateControlMode::kVBR:
      return audio::BitrateControlMode::kVBR;
    case BitrateControlMode::kABR:
      return audio::BitrateControlMode::kABR;
    case BitrateControlMode::kCABR:
      return audio::BitrateControlMode::kCABR;
  }
  internal_error("Unknown bitrate control mode");
}

audio::TranscodeSettings transcode_settings(const AudioFileOptions& options) {
  audio::TranscodeSettings settings;
  // With any choice other than ToChannels, settings.channels keeps the default that
  // TranscodeSettings gives it.
  if (const auto* to = std::get_if<ChannelMixingOption::ToChannels>(&options.channels.value)) {
    settings.channels = to->channels;
  }
  settings.sampling_frequency = options.sampling_frequency;
  settings.target_pitch = options.target_pitch;
  settings.bitrate_control_mode = bitrate_control_mode(options.bitrate_control_mode);
  settings.target_bitrate_control_metric = options.target_bitrate_control_metric;
  return settings;
}

// The Ogg Vorbis bytes that `input` transcodes to (before optimization),
// and whether its channel count changed on the way.
struct Transcoded {
  SharedBytes data;
  // Kept for process_sound, which must not swap the input back in once the channel count has
  // changed.
  bool channels_mixed = false;
};

std::expected<Transcoded, audio::AudioSignalError> transcode(std::span<const std::uint8_t> input, bool is_ogg_vorbis,
                                                             const AudioFileOptions& options) {
  auto signal = audio::process_audio_signal(input, is_ogg_vorbis, transcode_settings(options));
  if (!signal) return std::unexpected(std::move(signal.error()));
  auto encoded = signal->encoder.finish();
  if (!encoded) return std::unexpected(audio::AudioSignalError::Vorbis{std::move(encoded.error())});
  if (signal->all_zero && options.empty_audio_optimization) {
    return Transcoded{
        SharedBytes(std::vector<std::uint8_t>(kEmptyAudioOggVorbisFile.begin(), kEmptyAudioOggVorbisFile.end())),
        signal->channels_mixed};
  }
  return Transcoded{SharedBytes(std::move(*encoded)), signal->channels_mixed};
}

std::expected<std::vector<std::uint8_t>, AudioFileError> optimize(std::span<const std::uint8_t> data, bool obfuscate) {
  auto optimized = sablewren::optimize_ogg_vorbis(data, obfuscate);
  if (!optimized) return std::unexpected(AudioFileError::SablewrenError{std::move(optimized.error())});
  return std::move(*optimized);
}

// The whole processing of one sound, from its bytes to its chunk.
std::expected<PackFileChunk, AudioFileError> process_sound(SharedBytes input, bool is_ogg_vorbis,
                                                           const AudioFileOptions& options) {
  const bool transcoding = !is_ogg_vorbis || options.transcode_ogg;
  // Transcoding refuses these as it decodes; the game plays only mono and
  // stereo sounds.
  if (!transcoding && audio::declared_vorbis_channels(input.span()) > 2) {
    return std::unexpected(AudioFileError::SignalError{audio::AudioSignalError::UnsupportedChannelCount{}});
  }
  Transcoded data{input, false};
  if (transcoding) {
    auto transcoded = transcode(input.span(), is_ogg_vorbis, options);
    if (!transcoded) return std::unexpected(AudioFileError::SignalError{std::move(transcoded.error())});
    data = std::move(*transcoded);
  }
  if (!options.two_pass_vorbis_optimization_and_validation) {
    return PackFileChunk{std::string(transcoding ? kAudioTranscoded : kAudioCopied), std::move(data.data)};
  }

  const bool obfuscate = options.ogg_obfuscation && options.ogg_obfuscation_permitted;
  auto optimized = optimize(data.data.span(), obfuscate);
  if (!optimized) return std::unexpected(std::move(optimized.error()));
  // Only an Ogg Vorbis input that kept its channels and pitch is an
  // alternative to its transcoded form. A NaN pitch is not 1.
  const bool input_is_alternative =
      transcoding && is_ogg_vorbis && !data.channels_mixed && options.target_pitch == 1.0f;
  if (input_is_alternative && input.size() < optimized->size()) {
    data = {};
    // Sablewren may refuse the input where vorbisfile played it (a damaged
    // page, a stream it cannot rewrite): the bigger transcoded sound is
    // then the good one. Only the errors it returns count: an internal
    // error it throws still fails the file.
    auto optimized_input = optimize(input.span(), obfuscate);
    if (optimized_input) {
      return PackFileChunk{std::string(kAudioTranscodingYieldedBiggerFile), SharedBytes(std::move(*optimized_input))};
    }
  }
  return PackFileChunk{std::string(transcoding ? kAudioTranscodedValidatedAndOptimized : kAudioValidatedAndOptimized),
                       SharedBytes(std::move(*optimized))};
}

class AudioFileStream final : public WholeFileStream {
 public:
  AudioFileStream(PackFileInput<AudioFileOptions> input, WeightedSemaphore& memory_budget)
      : WholeFileStream(std::move(input.reader), input.size_hint),
        is_ogg_vorbis_(input.asset_type == AssetType::kGenericOggVorbisAudio),
        options_(input.options),
        memory_budget_(memory_budget) {}

 private:
  std::optional<PackFileItem> before_reading() override {
    // Held until the entry's bytes are made.
    if (auto refused = hold(estimated_sound_memory(size_hint(), is_ogg_vorbis_, options_))) {
      return error_item(*refused);
    }
    return std::nullopt;
  }

  // Gives back what is held and takes `estimate` of the budget, waiting
  // for it; TooBigForMemory, holding nothing, when it is above the whole
  // budget.
  std::optional<AudioFileError> hold(std::uint64_t estimate) {
    memory_.reset();
    if (estimate > memory_budget_.capacity()) {
      return AudioFileError::TooBigForMemory{size_hint(), estimate, memory_budget_.capacity()};
    }
    memory_.emplace(memory_budget_.acquire(estimate));
    return std::nullopt;
  }

  PackFileItem read_error(IoError error) override {
    memory_.reset();
    return error_item(AudioFileError::Io{std::move(error)});
  }

  PackFileItem process(std::vector<std::uint8_t> input) override {
    const std::expected<std::size_t, AudioFileError> stack = decoding_stack(input);
    if (!stack) {
      memory_.reset();
      return error_item(stack.error());
    }
    std::optional<std::expected<PackFileChunk, AudioFileError>> chunk;
    const auto run = [&] { chunk.emplace(process_sound(SharedBytes(std::move(input)), is_ogg_vorbis_, options_)); };
    if (*stack == 0) {
      run();
    } else if (!run_on_stack_of(*stack, run)) {
      chunk.emplace(std::unexpected(AudioFileError::NoDecodingThread{*stack}));
    }
    memory_.reset();
    if (!*chunk) return error_item(chunk->error());
    return std::move(**chunk);
  }

  // For an Ogg Vorbis input that libvorbis is to decode: its codebooks'
  // cost from the scan of its setup headers, taken into the held estimate
  // (sound_memory_budget.h), and the stack of the thread it is to be
  // processed on when libvorbis needs more than this one has left; 0 to
  // process it here.
  std::expected<std::size_t, AudioFileError> decoding_stack(std::span<const std::uint8_t> input) {
    if (!is_ogg_vorbis_ || !options_.transcode_ogg) return 0;
    const audio::VorbisDecodingCost cost = audio::vorbis_decoding_cost(input);
    const std::size_t stack = cost.stack_bytes > stack_left() ? cost.stack_bytes : 0;
    if (auto refused = hold(estimated_sound_memory(size_hint(), true, options_, cost.heap_bytes + stack))) {
      return std::unexpected(std::move(*refused));
    }
    return stack;
  }

  static PackFileItem error_item(const AudioFileError& error) {
    return PackFileError(PackFileError::Variant::kAudioFile, error.text());
  }

  bool is_ogg_vorbis_;
  AudioFileOptions options_;
  WeightedSemaphore& memory_budget_;
  std::optional<WeightedSemaphore::Permit> memory_;
};

}  // namespace

AudioFile::AudioFile(PackFileInput<AudioFileOptions> input, WeightedSemaphore* memory_budget)
    : input_(std::move(input)), memory_budget_(memory_budget != nullptr ? *memory_budget : sound_memory_budget()) {
  check_kind_of_asset_type(input_.asset_type, PackFileKind::kAudio, "audio");
}

OptimizedPackFile AudioFile::process() && {
  const AssetType asset_type = input_.asset_type;
  return OptimizedPackFile{
      .optimized_data = std::make_unique<AudioFileStream>(std::move(input_), memory_budget_),
      .canonical_extension = asset_type_canonical_extension(asset_type),
      .is_compressed = true,
  };
}

}  // namespace marrowkit
