/*
 * Remuxes an Ogg file in two passes over the same reader. analyze() registers the Vorbis streams,
 * feeds their packets to the stream's optimizer and counts those that will be written; after a
 * rewind, rewrite() has the same optimizers produce the new packets and write() gives them a
 * serial, a position and a page ending. Both passes must agree on which packets are kept, since
 * the count from the first decides where a stream ends in the second.
 */
#include "vorbis_optimizer/src/remuxer/ogg_to_ogg.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "src/util/internal_error.h"
#include "vorbis_optimizer/src/log_targets.h"
#include "vorbis_optimizer/src/ogg/page_reader.h"
#include "vorbis_optimizer/src/ogg/page_writer.h"
#include "vorbis_optimizer/src/remuxer/granulator.h"
#include "vorbis_optimizer/src/remuxer/stream_serials.h"
#include "vorbis_optimizer/src/vorbis/header_packets.h"
#include "vorbis_optimizer/src/vorbis/optimizer.h"

namespace sablewren {
namespace {

using E = VorbisOptimizerError;

constexpr std::int64_t kSampleLimit = std::int64_t{1} << 31;
constexpr std::uint64_t kGranuleObfuscationMask = std::uint64_t{1} << 63;

template <typename Build>
void info(Build&& build) {
  log(Level::kInfo, kRemuxerTarget, std::forward<Build>(build));
}

// The failures of an identification header that say the stream is not
// Vorbis at all.
bool is_foreign_stream(const VorbisOptimizerError& error) {
  // Other header errors mean a Vorbis stream that is damaged or unsupported, and analyze() fails
  // on them instead of ignoring the stream.
  return error.is<E::InvalidPacketType>() || error.is<E::UnexpectedPacketType>() || error.is<E::TooSmallPacket>() ||
         error.is<E::InvalidPattern>();
}

// What pass 1 learns about a stream and pass 2 needs again; the optimizer and granulator carry
// their state from one pass to the other.
struct RemuxedStream {
  std::uint32_t input_serial;
  VorbisIdentification identification;
  VorbisOptimizer optimizer;
  Granulator granulator;
  // Whether pass 2 has met the stream's first packet.
  bool rewriting = false;
};

// The state of a single run. The settings, input and output are held by reference or view and must
// outlive it.
class Remux {
 public:
  Remux(const RemuxSettings& settings, std::span<const std::uint8_t> input, std::vector<std::uint8_t>& output)
      : settings_(settings), reader_(input), writer_(output) {}

  std::expected<RemuxOutcome, RemuxError> run() {
    serials_ = make_stream_serials(settings_.first_stream_serial, settings_.random_stream_serials);
    // Obfuscation writes a stream's identification page under its serial
    // plus 1; with a step of 1 that is the next chained stream's serial,
    // which would then lose its beginning-of-stream page.
    if (settings_.ogg_obfuscation && serials_.step == 1) serials_.step = 3;
    info([] { return std::string("Starting first Ogg to Ogg remux pass"); });
    if (auto analyzed = analyze(); !analyzed) return std::unexpected(analyzed.error());
    // Where no Vorbis stream is required, the second pass runs anyway and writes nothing.
    if (streams_.empty() && settings_.require_vorbis_stream) {
      return std::unexpected(RemuxError::NoVorbisStreamFound{});
    }
    info([] { return std::string("First Ogg to Ogg remux pass completed"); });
    reader_.rewind();
    info([] { return std::string("Starting second Ogg to Ogg remux pass"); });
    if (auto rewritten = rewrite(); !rewritten) return std::unexpected(rewritten.error());
    info([] { return std::string("Second Ogg to Ogg remux pass completed"); });
    return outcome_;
  }

 private:
  // The pointer goes into streams_, so it holds only until the next push_back; callers look it up
  // afresh for each packet.
  RemuxedStream* find(std::uint32_t serial) {
    const auto found = index_.find(serial);
    return found == index_.end() ? nullptr : &streams_[found->second];
  }

  // Accepts Vorbis streams one after another but not overlapping: a new one may begin only once
  // the last packet of the previous one has been seen. Other streams may overlap freely.
  std::expected<void, RemuxError> analyze() {
    bool vorbis_stream_open = false;
    for (;;) {
      auto next = reader_.next();
      if (!next) return std::unexpected(RemuxError::OggError{next.error()});
      if (!*next) return {};
      const OggPacket& packet = **next;
      if (packet.first_of_stream) {
        // A stream that reuses the serial of an earlier one, Vorbis or not,
        // would mix with it in pass 2.
        if (!begun_serials_.insert(packet.serial).second) {
          return std::unexpected(RemuxError::UnsupportedStreamMultiplexing{});
        }
        auto identification = parse_identification_header(packet.data);
        if (!identification) {
          if (!is_foreign_stream(identification.error())) {
            return std::unexpected(RemuxError::OptimizerError{identification.error()});
          }
          info([&] { return "Ignoring non-Vorbis logical bitstream with serial " + std::to_string(packet.serial); });
          // Without an entry in index_, the stream's later packets are skipped by find() in both
          // passes.
          continue;
        }
        if (vorbis_stream_open) return std::unexpected(RemuxError::UnsupportedStreamMultiplexing{});
        info([&] { return "Analyzing Ogg Vorbis bitstream with serial " + std::to_string(packet.serial); });
        if (settings_.ogg_obfuscation) {
          // Changed before the copy is stored, so that both passes hand the optimizer the same
          // header.
          identification->maximum_bitrate = identification->nominal_bitrate = identification->minimum_bitrate = -1;
        }
        // The size before the push is the index the new stream will get, so this has to come
        // first.
        index_.emplace(packet.serial, streams_.size());
        // This packet is not passed to count_packet, as a new Granulator already counts it.
        streams_.push_back({packet.serial, *identification, VorbisOptimizer(), Granulator()});
        vorbis_stream_open = !packet.last_of_stream;
        continue;
      }
      RemuxedStream* stream = find(packet.serial);
      if (stream == nullptr) continue;
      const auto analysis =
          stream->optimizer.analyze_packet(packet.data, stream->identification, settings_.header_settings);
      if (!analysis) return std::unexpected(RemuxError::OptimizerError{analysis.error()});
      // Counts 1 and 2 are the comment and setup headers, which are counted whatever the analysis
      // says. From 3 on, a dropped audio packet is left out, and its page position with it.
      if (stream->granulator.packet_count() < 3 || analysis->kept) {
        const bool ends_audio_page = analysis->block_size.has_value() && packet.last_on_page;
        stream->granulator.count_packet(ends_audio_page ? std::optional(packet.granule_position) : std::nullopt);
      }
      vorbis_stream_open = !packet.last_of_stream;
    }
  }

  // Repeats the walk of analyze() over the same packets, without its stream checks, which have
  // already passed.
  std::expected<void, RemuxError> rewrite() {
    std::optional<std::uint32_t> previous_serial;
    for (;;) {
      auto next = reader_.next();
      if (!next) return std::unexpected(RemuxError::OggError{next.error()});
      if (!*next) return {};
      const OggPacket& packet = **next;
      RemuxedStream* stream = find(packet.serial);
      if (stream == nullptr) continue;
      // Pass 1 ignored the serial's packets before its first one.
      if (!stream->rewriting && !packet.first_of_stream) continue;
      // Logs when a stream starts and again when output returns to it after another stream;
      // previous_serial serves nothing else.
      if (!stream->rewriting || previous_serial != packet.serial) {
        info([&] { return "Optimizing Ogg Vorbis bitstream with serial " + std::to_string(packet.serial); });
      }
      stream->rewriting = true;
      previous_serial = packet.serial;
      const auto rewritten = stream->optimizer.rewrite_packet(packet.data, stream->identification);
      if (!rewritten) return std::unexpected(RemuxError::OptimizerError{rewritten.error()});
      // A dropped packet must not reach write(), or the granulator's index would run ahead of the
      // count from pass 1.
      if (!*rewritten) continue;
      write(*stream, **rewritten, packet.granule_position);
    }
  }

  void write(RemuxedStream& stream, const RewrittenPacket& packet, std::int64_t page_position) {
    Granulator& granulator = stream.granulator;
    // Read before next_granule_position, which moves the index on.
    const std::uint64_t index = granulator.packet_index();
    const std::uint64_t last = granulator.last_index();
    if (index > last) marrowkit::internal_error("Pass 2 met more packets than pass 1 counted");
    // Indices 0 to 2 are headers without a block size; the page layout and the granulator both
    // rely on audio starting at 3.
    if ((index >= 3) != packet.block_size.has_value()) {
      marrowkit::internal_error("The first audio packet is not the fourth packet of its stream");
    }
    const std::int64_t granule =
        granulator.next_granule_position(packet.block_size, page_position, settings_.discard_start_sample_offset);
    // Tests the plain position, before the mask changes its top bit. The run goes on, and the
    // caller decides what the flag means.
    if (index >= 3 && granule >= kSampleLimit) outcome_.sample_limit_exceeded = true;
    std::uint32_t serial = serials_.serial(index_.at(stream.input_serial));
    std::uint64_t written_granule = static_cast<std::uint64_t>(granule);
    if (settings_.ogg_obfuscation) {
      // The writer keeps state per serial, so the header page and the page after it both count as
      // first pages, with sequence number 0 and the beginning-of-stream flag.
      if (index == 0) ++serial;
      written_granule ^= kGranuleObfuscationMask;
    }
    // The last packet is tested first, so a stream that ends with its headers still gets its
    // end-of-stream flag.
    const PageEnd end = index == last ? PageEnd::kStream : index == 0 || index == 2 ? PageEnd::kPage : PageEnd::kNone;
    writer_.write_packet(serial, packet.data, static_cast<std::int64_t>(written_granule), end);
  }

  const RemuxSettings& settings_;
  OggPacketReader reader_;
  OggPageWriter writer_;
  StreamSerials serials_;
  std::vector<RemuxedStream> streams_;
  std::unordered_map<std::uint32_t, std::size_t> index_;
  std::unordered_set<std::uint32_t> begun_serials_;
  RemuxOutcome outcome_;
};

}  // namespace

std::expected<RemuxOutcome, RemuxError> OggToOggRemuxer::remux(const RemuxSettings& settings,
                                                               std::span<const std::uint8_t> input,
                                                               std::vector<std::uint8_t>& output) {
  // The temporary lives until run() has returned, and the outcome is returned by value.
  return Remux(settings, input, output).run();
}

}  // namespace sablewren
