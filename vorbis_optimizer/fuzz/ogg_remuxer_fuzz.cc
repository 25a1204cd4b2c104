// The Ogg page reader and the remuxer end to end (optimize_ogg_vorbis) on
// any file, with the Ogg obfuscation when the input's size is odd. Fuzzing
// builds skip the page checksum check, so that mutations reach past the
// first page. Properties: the reader ends, cleanly or with an error, and
// reads the same packets again after a rewind; an error says what is wrong;
// an output's pages are whole, carry their true checksums and parse to the
// end; and, without obfuscation (which leaves the identification header
// on a stream of its own), every stream's packets run from its first to
// its last, and optimizing the output again gives the same packets (the
// stream serials are random); where a packet that ended early was padded
// with bits that can hold a whole field, which the walks log and the
// second optimization reads as that field, the packets may change, but not
// their streams, granule positions and page flags.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "logging/log.h"
#include "vorbis_optimizer/sablewren.h"
#include "vorbis_optimizer/src/log_targets.h"
#include "vorbis_optimizer/src/ogg/crc32.h"
#include "vorbis_optimizer/src/ogg/page_reader.h"

namespace sablewren {
namespace {

using marrowkit::fuzz::check;

// A packet as the reader gives it, with its stream as the number of
// streams seen before it (serials are random in an output).
struct Packet {
  std::vector<std::uint8_t> data;
  std::size_t stream;
  std::int64_t granule_position;
  bool first_on_page, first_of_stream, last_on_page, last_of_stream;
  friend bool operator==(const Packet&, const Packet&) = default;
};

struct Packets {
  std::vector<Packet> packets;
  std::optional<OggReadError> error;
};

Packets read_packets(OggPacketReader& reader, std::size_t input_size) {
  Packets read;
  std::unordered_map<std::uint32_t, std::size_t> streams;
  for (;;) {
    const auto packet = reader.next();
    if (!packet) {
      check(!packet.error().text().empty(), "a read error says what is wrong");
      read.error = packet.error();
      return read;
    }
    if (!*packet) return read;
    // Every packet takes a lacing value of its own.
    check(read.packets.size() < input_size, "the reader ends");
    const OggPacket& p = **packet;
    const std::size_t stream = streams.try_emplace(p.serial, streams.size()).first->second;
    read.packets.push_back({{p.data.begin(), p.data.end()},
                            stream,
                            p.granule_position,
                            p.first_on_page,
                            p.first_of_stream,
                            p.last_on_page,
                            p.last_of_stream});
  }
}

std::uint32_t le32(std::span<const std::uint8_t> bytes) {
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

// Whether `file` is whole pages, one after the other, each with the
// checksum of its bytes (the reader of a fuzzing build does not check it).
bool whole_pages_with_true_checksums(std::span<const std::uint8_t> file) {
  static constexpr std::uint8_t kZero[4] = {0, 0, 0, 0};
  while (!file.empty()) {
    if (file.size() < 27 || file[0] != 'O' || file[1] != 'g' || file[2] != 'g' || file[3] != 'S') return false;
    const std::size_t segments = file[26];
    if (file.size() < 27 + segments) return false;
    std::size_t length = 27 + segments;
    for (std::size_t i = 0; i < segments; ++i) length += file[27 + i];
    if (file.size() < length) return false;
    std::uint32_t crc = ogg_crc32(0, file.first(22));
    crc = ogg_crc32(crc, kZero);
    crc = ogg_crc32(crc, file.subspan(26, length - 26));
    if (crc != le32(file.subspan(22))) return false;
    file = file.subspan(length);
  }
  return true;
}

// Notes the one debug record of the audio packet walks: a kept packet
// that ended early was padded with bits that can hold a whole field.
class PaddingNotes final : public marrowkit::logging::Sink {
 public:
  explicit PaddingNotes(bool& seen) : seen_(seen) {}
  bool enabled(marrowkit::logging::Level level, std::string_view target) const override {
    return level == marrowkit::logging::Level::kDebug && target == kAudioPacketCommonTarget;
  }
  void write(marrowkit::logging::Level, std::string_view, std::string_view) override {
    seen_ = true;
  }

 private:
  bool& seen_;
};

bool padding_holds_field = false;

// Says on standard error where two packet lists first differ.
void describe_difference(const std::vector<Packet>& a, const std::vector<Packet>& b) {
  std::fprintf(stderr, "%zu packets, then %zu\n", a.size(), b.size());
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) continue;
    std::fprintf(stderr,
                 "packet %zu: %zu bytes, then %zu; stream %zu, then %zu; granule %lld, then %lld; flags %d%d%d%d, "
                 "then %d%d%d%d\n",
                 i, a[i].data.size(), b[i].data.size(), a[i].stream, b[i].stream,
                 static_cast<long long>(a[i].granule_position), static_cast<long long>(b[i].granule_position),
                 a[i].first_on_page, a[i].first_of_stream, a[i].last_on_page, a[i].last_of_stream, b[i].first_on_page,
                 b[i].first_of_stream, b[i].last_on_page, b[i].last_of_stream);
    const auto [at, _] = std::ranges::mismatch(a[i].data, b[i].data);
    if (at != a[i].data.end()) {
      const auto offset = static_cast<std::size_t>(at - a[i].data.begin());
      std::fprintf(stderr, "first different byte: %zu (%02x, then %02x)\n", offset, a[i].data[offset],
                   b[i].data[offset]);
    }
    return;
  }
}

// `padding_holds_field` tells whether making `output` padded a packet
// with bits that can hold a whole field.
void check_output(const std::vector<std::uint8_t>& output, bool obfuscated) {
  check(whole_pages_with_true_checksums(output), "the output is whole pages with true checksums");
  OggPacketReader reader(output);
  const Packets packets = read_packets(reader, output.size());
  check(!packets.error, "the output's pages parse");
  // The obfuscation puts the identification header on a stream of its own
  // that never ends.
  if (obfuscated) return;
  std::vector<bool> open;  // per stream
  for (const Packet& packet : packets.packets) {
    if (packet.stream == open.size()) {
      check(packet.first_of_stream, "a stream starts with its first packet");
      open.push_back(true);
    }
    check(open[packet.stream], "no packet follows a stream's last one");
    if (packet.last_of_stream) open[packet.stream] = false;
  }
  for (const bool still_open : open) check(!still_open, "every stream ends with its last packet");

  const auto again = optimize_ogg_vorbis(output, false);
  check(again.has_value(), "the output optimizes again");
  OggPacketReader again_reader(*again);
  const std::vector<Packet> again_packets = read_packets(again_reader, again->size()).packets;
  if (!padding_holds_field) {
    if (again_packets != packets.packets) describe_difference(packets.packets, again_packets);
    check(again_packets == packets.packets, "optimizing the output again gives the same packets");
    return;
  }
  // Padding that holds a whole field (see audio_packet.h) is read as that
  // field by the second optimization, which rewrites what follows.
  bool same_places = again_packets.size() == packets.packets.size();
  for (std::size_t i = 0; same_places && i < again_packets.size(); ++i) {
    const Packet& a = packets.packets[i];
    const Packet& b = again_packets[i];
    same_places = a.stream == b.stream && a.granule_position == b.granule_position &&
                  a.first_on_page == b.first_on_page && a.first_of_stream == b.first_of_stream &&
                  a.last_on_page == b.last_on_page && a.last_of_stream == b.last_of_stream;
  }
  if (!same_places) describe_difference(packets.packets, again_packets);
  check(same_places, "optimizing the output again gives packets of the same streams and granule positions");
}

}  // namespace
}  // namespace sablewren

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sablewren;
  const std::span<const std::uint8_t> input(data, size);
  OggPacketReader reader(input);
  const Packets first = read_packets(reader, size + 1);
  reader.rewind();
  const Packets again = read_packets(reader, size + 1);
  check(again.packets == first.packets && again.error == first.error, "a rewound reader reads the same packets");

  static const bool installed = marrowkit::logging::install_sink(std::make_unique<PaddingNotes>(padding_holds_field));
  check(installed, "the padding notes are the log sink");
  const bool obfuscate = size % 2 == 1;
  padding_holds_field = false;
  const auto output = optimize_ogg_vorbis(input, obfuscate);
  if (!output) {
    check(!output.error().text().empty(), "an error says what is wrong");
    return 0;
  }
  check_output(*output, obfuscate);
  return 0;
}
