/*
 * Drives libvorbis analysis and libogg framing, collecting the finished Ogg pages in a single
 * in-memory vector. Set-up chooses the rate mode, initialises the library structures in dependency
 * order and writes the three header packets. Encoding copies planar samples into libvorbis's own
 * buffer, then runs the same drain loop that finishing uses after signalling the end of input.
 * That loop carries data from analysis block to packet to page to output. Library failures come
 * back as values, while misuse by the caller goes to internal_error.
 */
#include "src/audio/vorbis_encoder.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>

#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "src/util/internal_error.h"

namespace marrowkit::audio {
namespace {

// The fill passed to ogg_stream_pageout_fill: libogg reaches its 255-segment
// page limit first, so audio pages are as full as Ogg allows.
constexpr int kMinimumPageFill = 65535;
// vorbisenc's request that sets rate management: a null argument turns it
// off.
constexpr int kRateManagementSetRequest = 0x15;
// Checking against this while the values are still unsigned keeps the later casts to int, and to a
// long that may have 32 bits, from turning negative.
constexpr std::uint32_t kLargestSigned32 = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());

std::unexpected<VorbisCodecError> library_error(std::string_view library, std::string_view function, int code) {
  return std::unexpected(VorbisCodecError(VorbisCodecError::Library{library, function, code}));
}

// Takes the plain error back out of library_error's result, because set_up reports an
// AudioSignalError where the encoding calls report a VorbisCodecError.
std::unexpected<AudioSignalError> set_up_error(std::string_view library, std::string_view function, int code) {
  return std::unexpected(AudioSignalError(AudioSignalError::Vorbis{library_error(library, function, code).error()}));
}

// A page only points into libogg's stream buffers, so its bytes must be copied before the next
// call on that stream.
void append_page(const ogg_page& page, std::vector<std::uint8_t>& output) {
  output.insert(output.end(), page.header, page.header + page.header_len);
  output.insert(output.end(), page.body, page.body + page.body_len);
}

}  // namespace

// For example, 128 gives 128000, while 0.0005 gives 0.5 bit/s, which truncates to 0 and which
// set_up then refuses.
std::uint32_t bitrate_of_metric(float kbit_per_second) {
  const float bits = kbit_per_second * 1000.0f;
  // The negated comparison also catches NaN, for which every ordering test is false.
  if (!(bits > 0.0f)) return 0;
  // This is 2^32, which a float holds exactly, unlike 2^32 - 1. Casting a float this large to 32
  // bits would be undefined.
  if (bits >= 4294967296.0f) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(bits);
}

// The libraries link these structures by address: dsp refers to info, and block to dsp. State
// therefore stays at one heap address and is never copied; moving an encoder moves only the
// pointer to it.
struct VorbisEncoder::State {
  vorbis_info info{};
  vorbis_dsp_state dsp{};
  vorbis_block block{};
  ogg_stream_state stream{};
  bool info_ready = false;
  bool dsp_ready = false;
  bool block_ready = false;
  bool stream_ready = false;
  bool finished = false;
  std::uint8_t channels = 0;
  std::vector<std::uint8_t> output;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  // Runs in reverse order of set-up, since block depends on dsp and dsp on info. Each flag is set
  // only once its structure is initialised, so a set_up that returns early frees just what it had
  // reached.
  ~State() {
    if (stream_ready) ogg_stream_clear(&stream);
    if (block_ready) vorbis_block_clear(&block);
    if (dsp_ready) vorbis_dsp_clear(&dsp);
    if (info_ready) vorbis_info_clear(&info);
  }

  // Moves every packet the analysis has ready into Ogg pages on the output.
  std::expected<void, VorbisCodecError> drain() {
    // Each pass takes one analysis block. A result of 0 means that libvorbis needs more samples,
    // which is the normal way out.
    for (;;) {
      const int ready = vorbis_analysis_blockout(&dsp, &block);
      if (ready < 0) return library_error("libvorbis", "vorbis_analysis_blockout", ready);
      if (ready != 1) return {};
      if (const int r = vorbis_analysis(&block, nullptr); r < 0) {
        return library_error("libvorbis", "vorbis_analysis", r);
      }
      if (const int r = vorbis_bitrate_addblock(&block); r < 0) {
        return library_error("libvorbis", "vorbis_bitrate_addblock", r);
      }
      // The packets of a block are taken out before the next block is submitted to the bitrate
      // engine.
      for (;;) {
        ogg_packet packet;
        const int flushed = vorbis_bitrate_flushpacket(&dsp, &packet);
        if (flushed < 0) return library_error("libvorbis", "vorbis_bitrate_flushpacket", flushed);
        if (flushed != 1) break;
        if (const int r = ogg_stream_packetin(&stream, &packet); r < 0) {
          return library_error("libogg", "ogg_stream_packetin", r);
        }
        // A packet need not complete a page. What is left stays in the stream for later packets to
        // fill up, or until the end-of-stream packet forces it out.
        ogg_page page;
        while (ogg_stream_pageout_fill(&stream, &page, kMinimumPageFill) != 0) append_page(page, output);
      }
    }
  }
};

VorbisEncoder::VorbisEncoder(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is complete. A moved-from encoder holds a null state_, which the other
// methods dereference, so it can only be assigned to or destroyed.
VorbisEncoder::VorbisEncoder(VorbisEncoder&&) noexcept = default;
VorbisEncoder& VorbisEncoder::operator=(VorbisEncoder&&) noexcept = default;
VorbisEncoder::~VorbisEncoder() = default;

std::uint8_t VorbisEncoder::channels() const {
  return state_->channels;
}
const std::vector<std::uint8_t>& VorbisEncoder::output() const {
  return state_->output;
}

std::expected<VorbisEncoder, AudioSignalError> VorbisEncoder::set_up(const EncoderSettings& settings) {
  if (settings.channels != 1 && settings.channels != 2) {
    internal_error("Vorbis encoder set up for " + std::to_string(settings.channels) + " channels");
  }
  const BitrateControlMode mode = settings.bitrate_control_mode;
  std::uint32_t bitrate = 0;
  // Constant quality leaves bitrate at 0, which also lets it pass the range check below.
  if (mode != BitrateControlMode::kCQF) {
    if (settings.target_bitrate_control_metric) bitrate = bitrate_of_metric(*settings.target_bitrate_control_metric);
    if (bitrate == 0) return std::unexpected(AudioSignalError(AudioSignalError::InvalidTargetBitrate{}));
  }

  auto state = std::make_unique<State>();
  state->channels = settings.channels;
  if (const int r = ogg_stream_init(&state->stream, 1); r < 0) return set_up_error("libogg", "ogg_stream_init", r);
  state->stream_ready = true;

  vorbis_info_init(&state->info);
  state->info_ready = true;
  // For example, a metric of 3000000 kbit/s gives 3000000000 bit/s, above 2147483647, and is
  // refused here.
  if (settings.sampling_frequency > kLargestSigned32 || bitrate > kLargestSigned32) {
    return std::unexpected(AudioSignalError(AudioSignalError::Vorbis{VorbisCodecError::OutOfRange{}}));
  }
  vorbis_info* info = &state->info;
  const int channels = settings.channels;
  const long rate = static_cast<long>(settings.sampling_frequency);
  const long bits = static_cast<long>(bitrate);
  switch (mode) {
    case BitrateControlMode::kCQF: {
      // A metric of 5 becomes quality 0.5; the stereo default of 0.25 becomes 0.025.
      const float metric = settings.target_bitrate_control_metric.value_or(channels == 1 ? 0.0f : 0.25f);
      if (const int r = vorbis_encode_init_vbr(info, channels, rate, metric / 10.0f); r < 0) {
        return set_up_error("libvorbisenc", "vorbis_encode_init_vbr", r);
      }
      break;
    }
    case BitrateControlMode::kVBR:
      // The three bitrates are maximum, nominal and minimum, with -1 for unset. Set-up is split
      // into steps here because rate management has to be switched off before
      // vorbis_encode_setup_init fixes the configuration.
      if (const int r = vorbis_encode_setup_managed(info, channels, rate, -1, bits, -1); r < 0) {
        return set_up_error("libvorbisenc", "vorbis_encode_setup_managed", r);
      }
      if (const int r = vorbis_encode_ctl(info, kRateManagementSetRequest, nullptr); r < 0) {
        return set_up_error("libvorbisenc", "vorbis_encode_ctl", r);
      }
      if (const int r = vorbis_encode_setup_init(info); r < 0) {
        return set_up_error("libvorbisenc", "vorbis_encode_setup_init", r);
      }
      break;
    case BitrateControlMode::kABR:
      if (const int r = vorbis_encode_init(info, channels, rate, -1, bits, -1); r < 0) {
        return set_up_error("libvorbisenc", "vorbis_encode_init", r);
      }
      break;
    case BitrateControlMode::kCABR:
      // The bitrate goes in the maximum's place and the nominal one is left unset, the reverse of
      // kABR.
      if (const int r = vorbis_encode_init(info, channels, rate, bits, -1, -1); r < 0) {
        return set_up_error("libvorbisenc", "vorbis_encode_init", r);
      }
      break;
  }

  // vorbis_analysis_init reports its only failure (an info without a codec
  // set-up) as 1; any non-zero result is taken as a failure.
  if (const int r = vorbis_analysis_init(&state->dsp, info); r != 0) {
    return set_up_error("libvorbis", "vorbis_analysis_init", r);
  }
  state->dsp_ready = true;
  if (const int r = vorbis_block_init(&state->dsp, &state->block); r != 0) {
    return set_up_error("libvorbis", "vorbis_block_init", r);
  }
  state->block_ready = true;

  vorbis_comment comment;
  vorbis_comment_init(&comment);
  ogg_packet identification;
  ogg_packet comment_header;
  ogg_packet setup_header;
  const int headers = vorbis_analysis_headerout(&state->dsp, &comment, &identification, &comment_header, &setup_header);
  if (headers < 0) {
    vorbis_comment_clear(&comment);
    return set_up_error("libvorbis", "vorbis_analysis_headerout", headers);
  }
  // Vorbis requires exactly this order of headers. The comment structure is cleared on every path
  // out from here, as State does not own it.
  for (ogg_packet* packet : {&identification, &comment_header, &setup_header}) {
    if (const int r = ogg_stream_packetin(&state->stream, packet); r < 0) {
      vorbis_comment_clear(&comment);
      return set_up_error("libogg", "ogg_stream_packetin", r);
    }
  }
  // Flushing pushes out pages that are not full, so the first audio packet starts on a fresh page,
  // as Ogg Vorbis requires.
  ogg_page page;
  while (ogg_stream_flush(&state->stream, &page) != 0) append_page(page, state->output);
  vorbis_comment_clear(&comment);
  return VorbisEncoder(std::move(state));
}

std::expected<void, VorbisCodecError> VorbisEncoder::encode_block(std::span<const std::span<const float>> channels) {
  State& state = *state_;
  if (state.finished) internal_error("block given to a finished Vorbis encoder");
  if (channels.size() != state.channels) {
    internal_error("Vorbis encoder of " + std::to_string(state.channels) + " channels given " +
                   std::to_string(channels.size()));
  }
  // Element 0 exists, because the count has just been matched against the 1 or 2 channels that
  // set_up admits.
  const std::size_t frames = channels[0].size();
  for (const auto& channel : channels) {
    if (channel.size() != frames) internal_error("Vorbis encoder given channels of unequal lengths");
  }
  // vorbis_analysis_wrote with 0 frames would end the stream.
  if (frames == 0) return {};
  if (frames > kLargestSigned32) return std::unexpected(VorbisCodecError(VorbisCodecError::OutOfRange{}));

  const int count = static_cast<int>(frames);
  // libvorbis lends one write area per channel, with room for count frames. The samples only count
  // as input once vorbis_analysis_wrote reports them.
  float** buffer = vorbis_analysis_buffer(&state.dsp, count);
  for (std::size_t c = 0; c < channels.size(); ++c) {
    std::memcpy(buffer[c], channels[c].data(), frames * sizeof(float));
  }
  if (const int r = vorbis_analysis_wrote(&state.dsp, count); r < 0) {
    return library_error("libvorbis", "vorbis_analysis_wrote", r);
  }
  return state.drain();
}

std::expected<std::vector<std::uint8_t>, VorbisCodecError> VorbisEncoder::finish() {
  State& state = *state_;
  if (state.finished) internal_error("Vorbis encoder finished twice");
  // Set before any library call, so a finish that fails still bars further blocks and a second
  // finish.
  state.finished = true;
  // Zero frames tells libvorbis that the input is over; the drain below then collects the
  // remaining blocks, including the one marked as last.
  if (const int r = vorbis_analysis_wrote(&state.dsp, 0); r < 0) {
    return library_error("libvorbis", "vorbis_analysis_wrote", r);
  }
  if (auto drained = state.drain(); !drained) return std::unexpected(drained.error());
  return std::move(state.output);
}

}  // namespace marrowkit::audio
