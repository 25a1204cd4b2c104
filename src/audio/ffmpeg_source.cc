/*
 * Decodes a sound held in memory by feeding its bytes to FFmpeg through two callbacks and handing
 * out blocks of interleaved floats. open() builds the Demuxer, which owns the FFmpeg objects, and
 * picks a stream; open_decoder() then adds the decoder, packet and frame that refill() works with.
 * Each refill() pulls frames, sending packets when the decoder asks for more, until
 * convert_frame() has filled samples_. A failure stored in error_ stops every later refill(),
 * while a plain end of input returns false and leaves error_ empty.
 */
#include "src/audio/ffmpeg_source.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace marrowkit::audio {
namespace {

constexpr int kReadAheadBytes = 64 * 1024;

// Demuxer names (as FFmpeg gives them) of the formats read.
constexpr std::array<std::string_view, 5> kAllowedFormats = {"aac", "flac", "mov,mp4,m4a,3gp,3g2,mj2", "mp3", "wav"};

constexpr std::array kAllowedCodecs = {
    AV_CODEC_ID_AAC,       AV_CODEC_ID_FLAC,      AV_CODEC_ID_MP1,       AV_CODEC_ID_MP2,       AV_CODEC_ID_MP3,
    AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_U16LE, AV_CODEC_ID_PCM_U16BE, AV_CODEC_ID_PCM_S8,
    AV_CODEC_ID_PCM_U8,    AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE, AV_CODEC_ID_PCM_U24LE, AV_CODEC_ID_PCM_U24BE,
    AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_S32BE, AV_CODEC_ID_PCM_U32LE, AV_CODEC_ID_PCM_U32BE, AV_CODEC_ID_PCM_S64LE,
    AV_CODEC_ID_PCM_S64BE, AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_F32BE, AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_F64BE,
    AV_CODEC_ID_PCM_ALAW,  AV_CODEC_ID_PCM_MULAW,
};

bool is_allowed_codec(AVCodecID id) {
  return std::ranges::find(kAllowedCodecs, id) != kAllowedCodecs.end();
}

// The names of every decoder of the allowed codecs, comma-separated: the
// only decoders FFmpeg may open for our files, also while it looks for the
// streams' parameters. Built once; also silences FFmpeg's logging.
const std::string& allowed_decoder_names() {
  // A function-local static is initialised once even when several threads arrive together, so the
  // list is complete before anyone reads it.
  static const std::string names = [] {
    av_log_set_level(AV_LOG_QUIET);
    std::string list;
    void* iterator = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&iterator)) {
      if (!av_codec_is_decoder(codec) || !is_allowed_codec(codec->id)) continue;
      if (!list.empty()) list += ',';
      list += codec->name;
    }
    return list;
  }();
  return names;
}

// What the two callbacks below share through FFmpeg's opaque pointer. position stays within 0 to
// bytes.size(): read_memory subtracts it from the size unsigned, so a larger value would wrap
// round.
struct MemoryInput {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
};

// Copies at most what is left and reports the end as AVERROR_EOF, as FFmpeg expects of a read
// callback, not as 0. With 100 bytes, position 90 and size 64 it gives 10 bytes, and the next call
// gives AVERROR_EOF.
int read_memory(void* opaque, std::uint8_t* destination, int size) {
  auto& input = *static_cast<MemoryInput*>(opaque);
  const std::size_t left = input.bytes.size() - input.position;
  if (left == 0 || size <= 0) return AVERROR_EOF;
  const std::size_t count = std::min(left, static_cast<std::size_t>(size));
  std::memcpy(destination, input.bytes.data() + input.position, count);
  input.position += count;
  return static_cast<int>(count);
}

// Moves the read position and returns it, or returns an error and leaves it as it was. In 1000
// bytes, SEEK_END with offset -128 gives 872.
std::int64_t seek_memory(void* opaque, std::int64_t offset, int whence) {
  auto& input = *static_cast<MemoryInput*>(opaque);
  const auto size = static_cast<std::int64_t>(input.bytes.size());
  std::int64_t base = 0;
  // AVSEEK_FORCE is a flag that may be added to the mode, so it is masked off first. AVSEEK_SIZE
  // asks for the length and must not move the position.
  switch (whence & ~AVSEEK_FORCE) {
    case AVSEEK_SIZE:
      return size;
    case SEEK_SET:
      base = 0;
      break;
    case SEEK_CUR:
      base = static_cast<std::int64_t>(input.position);
      break;
    case SEEK_END:
      base = size;
      break;
    default:
      return AVERROR(EINVAL);
  }
  std::int64_t target = 0;
  // A target equal to the size is valid: the next read then reports the end. The sum is checked
  // for overflow because the offset can come from fields in the file.
  if (__builtin_add_overflow(base, offset, &target) || target < 0 || target > size) return AVERROR(EINVAL);
  input.position = static_cast<std::size_t>(target);
  return target;
}

std::unexpected<AudioSignalError> decoding_failure(DecodingError error) {
  return std::unexpected(AudioSignalError(AudioSignalError::AudioDecoding{std::move(error)}));
}

}  // namespace

// Owns the FFmpeg objects of one source, except stream, which belongs to format, and codec, which
// is FFmpeg's static data. It can't be copied: io keeps the address of input, and the destructor
// frees the raw pointers.
struct FfmpegSource::Demuxer {
  MemoryInput input;
  AVIOContext* io = nullptr;
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  const AVCodec* codec = nullptr;
  AVCodecContext* decoder = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* converter = nullptr;
  // The sample format that converter was built for; -1 before there is one.
  int converter_format = -1;
  bool draining = false;
  // The track's sampling frequency when the file was opened: the rate the
  // output is made for. FFmpeg may change the stream's own figure as it
  // reads on.
  int track_rate = 0;
  // A frame has passed the format checks.
  bool frames_seen = false;

  Demuxer() = default;
  Demuxer(const Demuxer&) = delete;
  Demuxer& operator=(const Demuxer&) = delete;
  // Works at whatever stage opening stopped, since these FFmpeg functions accept null objects.
  // format is closed before io because it reads through it. The I/O buffer is freed through
  // io->buffer, not the pointer first allocated, as FFmpeg may replace the buffer while probing;
  // avio_context_free does not free it.
  ~Demuxer() {
    swr_free(&converter);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    if (io != nullptr) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};

FfmpegSource::FfmpegSource(std::unique_ptr<Demuxer> demuxer) : demuxer_(std::move(demuxer)) {}
FfmpegSource::~FfmpegSource() = default;

std::uint8_t FfmpegSource::channels() const {
  return static_cast<std::uint8_t>(std::clamp(demuxer_->stream->codecpar->ch_layout.nb_channels, 0, 255));
}

std::uint32_t FfmpegSource::sampling_frequency() const {
  return static_cast<std::uint32_t>(std::max(demuxer_->track_rate, 0));
}

std::expected<std::unique_ptr<FfmpegSource>, AudioSignalError> FfmpegSource::open(std::span<const std::uint8_t> input) {
  const std::string& decoders = allowed_decoder_names();
  auto demuxer = std::make_unique<Demuxer>();
  // The Demuxer lives on the heap, so the address of d.input given to FFmpeg below stays valid
  // when the unique_ptr is moved into the source.
  Demuxer& d = *demuxer;
  d.input.bytes = input;

  auto* buffer = static_cast<unsigned char*>(av_malloc(kReadAheadBytes));
  if (buffer == nullptr) return decoding_failure(DecodingError::from_ffmpeg(AVERROR(ENOMEM), "av_malloc"));
  d.io = avio_alloc_context(buffer, kReadAheadBytes, 0, &d.input, read_memory, nullptr, seek_memory);
  // The buffer passes to the I/O context only when that is made; until then it has to be freed
  // here.
  if (d.io == nullptr) {
    av_free(buffer);
    return decoding_failure(DecodingError::from_ffmpeg(AVERROR(ENOMEM), "avio_alloc_context"));
  }

  // By content alone: no file name, so no extension hint.
  const AVInputFormat* format = nullptr;
  // The bytes read for probing are put back, so avformat_open_input below still starts at the
  // beginning of the file.
  if (const int r = av_probe_input_buffer2(d.io, &format, "", nullptr, 0, 0); r < 0) {
    if (r == AVERROR_INVALIDDATA) return decoding_failure(DecodingError::no_format_reader());
    return decoding_failure(DecodingError::from_ffmpeg(r, "av_probe_input_buffer2"));
  }
  // The name is compared whole: the MP4 demuxer's name is itself a comma-separated list.
  if (std::ranges::find(kAllowedFormats, std::string_view(format->name)) == kAllowedFormats.end()) {
    return decoding_failure(DecodingError::no_format_reader());
  }

  d.format = avformat_alloc_context();
  if (d.format == nullptr)
    return decoding_failure(DecodingError::from_ffmpeg(AVERROR(ENOMEM), "avformat_alloc_context"));
  d.format->pb = d.io;
  // Tells FFmpeg that pb is the caller's, so closing the format leaves io for the Demuxer's
  // destructor.
  d.format->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The context frees this string itself, so it needs its own copy from FFmpeg's allocator.
  d.format->codec_whitelist = av_strdup(decoders.c_str());
  // On failure this frees the context and sets d.format to null, so the destructor doesn't close
  // it twice.
  const int opened = avformat_open_input(&d.format, "", format, nullptr);
  if (opened < 0) return decoding_failure(DecodingError::from_ffmpeg(opened, "avformat_open_input"));
  if (const int r = avformat_find_stream_info(d.format, nullptr); r < 0) {
    return decoding_failure(DecodingError::from_ffmpeg(r, "avformat_find_stream_info"));
  }

  for (unsigned i = 0; i < d.format->nb_streams; ++i) {
    AVStream* stream = d.format->streams[i];
    // Cover art may be stored as a stream of its own, marked by the attached-picture disposition.
    const bool audio = stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
                       stream->codecpar->codec_id != AV_CODEC_ID_NONE &&
                       (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0;
    if (audio && d.stream == nullptr) {
      d.stream = stream;
    } else {
      // Lets the demuxer drop these packets early; refill() still checks the stream index of those
      // it gets.
      stream->discard = AVDISCARD_ALL;
    }
  }
  if (d.stream == nullptr) return std::unexpected(AudioSignalError(AudioSignalError::NoAudioTrack{}));
  d.track_rate = d.stream->codecpar->sample_rate;
  // codec stays null both for a codec outside the list and for one that this FFmpeg has no decoder
  // for; either is reported as unsupported.
  if (is_allowed_codec(d.stream->codecpar->codec_id)) d.codec = avcodec_find_decoder(d.stream->codecpar->codec_id);
  if (d.codec == nullptr) return decoding_failure(DecodingError::unsupported_codec());
  return std::unique_ptr<FfmpegSource>(new FfmpegSource(std::move(demuxer)));
}

// Whatever was allocated before a failure stays in the Demuxer and is freed with it. A second call
// would overwrite these pointers without freeing them.
std::expected<void, DecodingError> FfmpegSource::open_decoder() {
  Demuxer& d = *demuxer_;
  d.decoder = avcodec_alloc_context3(d.codec);
  d.packet = av_packet_alloc();
  d.frame = av_frame_alloc();
  if (d.decoder == nullptr || d.packet == nullptr || d.frame == nullptr) {
    return std::unexpected(DecodingError::from_ffmpeg(AVERROR(ENOMEM), "avcodec_alloc_context3"));
  }
  if (const int r = avcodec_parameters_to_context(d.decoder, d.stream->codecpar); r < 0) {
    return std::unexpected(DecodingError::from_ffmpeg(r, "avcodec_parameters_to_context"));
  }
  // Gives the decoder the unit of the packets' timestamps, which FFmpeg needs to adjust times when
  // it drops skipped samples.
  d.decoder->pkt_timebase = d.stream->time_base;
  d.decoder->thread_count = 1;
  d.decoder->codec_whitelist = av_strdup(allowed_decoder_names().c_str());
  if (const int r = avcodec_open2(d.decoder, d.codec, nullptr); r < 0) {
    return std::unexpected(DecodingError::from_ffmpeg(r, "avcodec_open2"));
  }
  return {};
}

// Returns true only with at least one sample in samples_. False means the end of the input, or a
// failure if error_ is set.
bool FfmpegSource::refill() {
  Demuxer& d = *demuxer_;
  if (error_ || d.decoder == nullptr) return false;
  for (;;) {
    // Frames are taken out before a packet goes in: a packet is sent only once the decoder has
    // answered EAGAIN, so it has room for it.
    const int received = avcodec_receive_frame(d.decoder, d.frame);
    if (received == 0) {
      const bool converted = convert_frame();
      av_frame_unref(d.frame);
      if (!converted) return false;
      // A frame without samples is no end of input, so the loop goes on to the next.
      if (!samples_.empty()) return true;
      continue;
    }
    if (received == AVERROR_EOF) return false;
    if (received != AVERROR(EAGAIN)) {
      if (!last_packet_failed()) error_ = DecodingError::from_ffmpeg(received, "avcodec_receive_frame");
      return false;
    }
    // While draining there are no packets left to send, so a decoder asking for more has nothing
    // further to give.
    if (d.draining) return false;

    const int read = av_read_frame(d.format, d.packet);
    if (read == AVERROR_EOF) {
      // The end of the file: take what the decoder still holds.
      d.draining = true;
      // A null packet switches the decoder to draining; AVERROR_EOF only says that it already was.
      if (const int r = avcodec_send_packet(d.decoder, nullptr); r < 0 && r != AVERROR_EOF) {
        error_ = DecodingError::from_ffmpeg(r, "avcodec_send_packet");
        return false;
      }
      continue;
    }
    if (read < 0) {
      error_ = DecodingError::from_ffmpeg(read, "av_read_frame");
      return false;
    }
    if (d.packet->stream_index != d.stream->index) {
      av_packet_unref(d.packet);
      continue;
    }
    const int sent = avcodec_send_packet(d.decoder, d.packet);
    // The decoder keeps its own reference to the data it needs, so the packet can be released
    // whether or not sending worked.
    av_packet_unref(d.packet);
    if (sent < 0) {
      if (!last_packet_failed()) error_ = DecodingError::from_ffmpeg(sent, "avcodec_send_packet");
      return false;
    }
  }
}

// Reads on to see whether another packet of the track follows, which uses up packets: decoding
// can't resume afterwards, and both callers return false. If packet 9 of 10 fails, packet 10 is
// found and the error counts; if packet 10 fails, the file's end is reached and it doesn't. A read
// error here also lets the decoding error stand.
bool FfmpegSource::last_packet_failed() {
  Demuxer& d = *demuxer_;
  // Draining starts once all packets have been sent, so nothing can follow.
  if (d.draining) return true;
  for (;;) {
    const int read = av_read_frame(d.format, d.packet);
    if (read == AVERROR_EOF) return true;
    if (read < 0) return false;
    const bool ours = d.packet->stream_index == d.stream->index;
    av_packet_unref(d.packet);
    if (ours) return false;
  }
}

bool FfmpegSource::check_sampling_frequency() {
  Demuxer& d = *demuxer_;
  // FFmpeg 5.1's MP3 decoder stamps a frame with the rate of the frame
  // before it (it reads the frame's header after taking its buffer); the
  // decoder's own figure is the frame's. Either may tell of a change.
  int rate = d.track_rate;
  // Figures of 0 or less state no rate and are passed over. With a track at 44100, a decoder at
  // 48000 and a frame still stamped 44100, rate becomes 48000.
  for (const int stated : {d.decoder->sample_rate, d.frame->sample_rate}) {
    if (stated > 0 && stated != d.track_rate) {
      rate = stated;
      break;
    }
  }
  if (rate == d.track_rate) {
    d.frames_seen = true;
    return true;
  }
  // The track's rate is that of frames FFmpeg read while probing, which
  // may lie further into the file: when the first frame differs, the file
  // begins at the frame's rate and changes to the track's.
  const int from = d.frames_seen ? d.track_rate : rate;
  // For a track at 44100 and a frame at 22050, the message says 22050 to 44100 if it is the first
  // frame, and 44100 to 22050 after frames that matched.
  const int to = d.frames_seen ? rate : d.track_rate;
  error_ = DecodingError(DecodingError::Kind::kMalformedStream, "the sampling frequency changed from " +
                                                                    std::to_string(from) + " Hz to " +
                                                                    std::to_string(to) + " Hz within the track");
  return false;
}

// Checks the decoded frame against the track, then converts it into samples_. Each false return
// has set error_.
bool FfmpegSource::convert_frame() {
  Demuxer& d = *demuxer_;
  const AVFrame& frame = *d.frame;
  const int channels = d.stream->codecpar->ch_layout.nb_channels;
  // Must come first: the converter and the size of samples_ below both rely on the track's channel
  // count.
  if (frame.ch_layout.nb_channels != channels) {
    error_ = DecodingError(DecodingError::Kind::kMalformedStream,
                           "the channel count changed from " + std::to_string(channels) + " to " +
                               std::to_string(frame.ch_layout.nb_channels) + " within the track");
    return false;
  }
  if (!check_sampling_frequency()) return false;
  // Clearing keeps the previous block from being taken for this frame's samples.
  if (frame.nb_samples <= 0) {
    samples_.clear();
    return true;
  }
  // Only the sample format can call for a new converter: the channel count was checked above, and
  // the rate is the same on both sides.
  if (d.converter == nullptr || d.converter_format != frame.format) {
    swr_free(&d.converter);
    // The same layout on both sides: samples are converted, never mixed.
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    // Equal rates on both sides mean no resampling, so the figure itself doesn't affect the
    // samples; 1 merely stands for a frame that states none.
    const int rate = frame.sample_rate > 0 ? frame.sample_rate : 1;
    int r = swr_alloc_set_opts2(&d.converter, &layout, AV_SAMPLE_FMT_FLT, rate, &layout,
                                static_cast<AVSampleFormat>(frame.format), rate, 0, nullptr);
    av_channel_layout_uninit(&layout);
    if (r >= 0) r = swr_init(d.converter);
    if (r < 0) {
      error_ = DecodingError::from_ffmpeg(r, "swr_init");
      return false;
    }
    d.converter_format = frame.format;
  }
  const auto frames = static_cast<std::size_t>(frame.nb_samples);
  const auto stride = static_cast<std::size_t>(channels);
  // Both factors come from FFmpeg's own frame, already allocated at this
  // size.
  samples_.resize(frames * stride);
  // Interleaved output has a single plane, so the address of one pointer serves as swr_convert's
  // array of planes.
  auto* output = reinterpret_cast<std::uint8_t*>(samples_.data());
  const int converted = swr_convert(d.converter, &output, frame.nb_samples,
                                    const_cast<const std::uint8_t**>(frame.extended_data), frame.nb_samples);
  if (converted < 0) {
    error_ = DecodingError::from_ffmpeg(converted, "swr_convert");
    return false;
  }
  // swr_convert returns samples per channel, hence the factor: 1152 converted stereo samples keep
  // 2304 floats.
  samples_.resize(static_cast<std::size_t>(converted) * stride);
  // The second pointer is one float further on, at the second channel, or the same as the first
  // for mono. 2304 stereo floats make 1152 frames. The check also avoids dividing by a stride of
  // 0, which leaves samples_ empty.
  if (!samples_.empty())
    set_block(samples_.data(), samples_.data() + (stride > 1 ? 1 : 0), stride, samples_.size() / stride);
  return true;
}

}  // namespace marrowkit::audio
