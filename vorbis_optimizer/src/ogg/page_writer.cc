/*
 * Splits packets into lacing values and body bytes, gathers them per stream serial, and appends
 * finished pages to one output vector. write_packet fills the stream's open page and write_page
 * turns it into bytes, then empties it for the next one; the sequence number and the started flag
 * outlive the page.
 */
#include "vorbis_optimizer/src/ogg/page_writer.h"

#include "vorbis_optimizer/src/ogg/crc32.h"

namespace sablewren {
namespace {

constexpr std::size_t kMaxLacingValues = 255;

void append_le(std::vector<std::uint8_t>& out, std::uint64_t value, int length) {
  for (int i = 0; i < length; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

void OggPageWriter::write_packet(std::uint32_t serial, std::span<const std::uint8_t> packet,
                                 std::int64_t granule_position, PageEnd end) {
  Stream& stream = streams_[serial];
  std::size_t left = packet.size();
  std::size_t taken = 0;
  for (;;) {
    // A value below 255 closes the packet, so 510 bytes give 255, 255, 0, and an empty packet
    // gives a single 0.
    const auto lacing = static_cast<std::uint8_t>(left >= 255 ? 255 : left);
    stream.lacing.push_back(lacing);
    stream.body.insert(stream.body.end(), packet.begin() + static_cast<std::ptrdiff_t>(taken),
                       packet.begin() + static_cast<std::ptrdiff_t>(taken + lacing));
    taken += lacing;
    left -= lacing;
    const bool last = lacing < 255;
    if (last) stream.granule_position = granule_position;
    if (stream.lacing.size() == kMaxLacingValues) {
      write_page(serial, stream, last && end == PageEnd::kStream);
      // Must follow write_page, which clears the flag.
      stream.continued = !last;
      // The page has just gone out, so going on to the check below could write a second page
      // without lacing values.
      if (last) return;
    }
    if (last) break;
  }
  if (end != PageEnd::kNone) write_page(serial, stream, end == PageEnd::kStream);
}

void OggPageWriter::write_page(std::uint32_t serial, Stream& stream, bool end_of_stream) {
  const std::size_t start = out_.size();
  out_.insert(out_.end(), {'O', 'g', 'g', 'S', 0});
  out_.push_back(
      static_cast<std::uint8_t>((stream.continued ? 1 : 0) | (stream.started ? 0 : 2) | (end_of_stream ? 4 : 0)));
  append_le(out_, static_cast<std::uint64_t>(stream.granule_position), 8);
  append_le(out_, serial, 4);
  append_le(out_, stream.sequence, 4);
  // The checksum is computed with its own field zero, then stored at offset 22 (5 + 1 + 8 + 4 +
  // 4).
  append_le(out_, 0, 4);
  out_.push_back(static_cast<std::uint8_t>(stream.lacing.size()));
  out_.insert(out_.end(), stream.lacing.begin(), stream.lacing.end());
  out_.insert(out_.end(), stream.body.begin(), stream.body.end());
  const std::uint32_t crc = ogg_crc32(0, std::span<const std::uint8_t>(out_).subspan(start));
  for (int i = 0; i < 4; ++i)
    out_[start + 22 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
  ++stream.sequence;
  stream.started = true;
  stream.continued = false;
  stream.granule_position = -1;
  stream.lacing.clear();
  stream.body.clear();
}

}  // namespace sablewren
