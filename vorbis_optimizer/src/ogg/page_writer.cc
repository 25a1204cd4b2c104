#include "vorbis_optimizer/src/ogg/page_writer.h"

#include <algorithm>

#include "vorbis_optimizer/src/ogg/crc32.h"

namespace sablewren {
namespace {

// The fixed fields of a page header, up to and with the segment count.
constexpr std::size_t kHeaderSize = 27;
constexpr std::size_t kMaxLacingValues = 255;

void store_le(std::uint8_t* at, std::uint64_t value, int length) {
  for (int i = 0; i < length; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

OggPageWriter::~OggPageWriter() {
  if (tail_ != nullptr) out_.resize(page_start_);
}

void OggPageWriter::write_packet(std::uint32_t serial, std::span<const std::uint8_t> packet,
                                 std::int64_t granule_position, PageEnd end) {
  Stream& stream = streams_[serial];
  for (;;) {
    open_page(stream);
    const std::size_t lacing = std::min(packet.size(), kMaxLacingValues);
    out_[page_start_ + kHeaderSize + stream.segments++] = static_cast<std::uint8_t>(lacing);
    out_.insert(out_.end(), packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(lacing));
    packet = packet.subspan(lacing);
    const bool last = lacing < kMaxLacingValues;
    if (last) stream.granule_position = granule_position;
    if (stream.segments == kMaxLacingValues) {
      write_page(serial, stream, last && end == PageEnd::kStream);
      stream.continued = !last;
      if (last) return;
    }
    if (last) break;
  }
  if (end != PageEnd::kNone) write_page(serial, stream, end == PageEnd::kStream);
}

void OggPageWriter::open_page(Stream& stream) {
  if (tail_ == &stream) return;
  if (tail_ != nullptr) {
    tail_->set_aside.assign(out_.begin() + static_cast<std::ptrdiff_t>(page_start_), out_.end());
    out_.resize(page_start_);
  }
  page_start_ = out_.size();
  if (stream.segments == 0) {
    out_.resize(page_start_ + kHeaderSize + kMaxLacingValues);
  } else {
    out_.insert(out_.end(), stream.set_aside.begin(), stream.set_aside.end());
    stream.set_aside.clear();
  }
  tail_ = &stream;
}

void OggPageWriter::write_page(std::uint32_t serial, Stream& stream, bool end_of_stream) {
  const std::size_t start = page_start_;
  // Close up the segment table's unused room.
  const std::size_t unused = kMaxLacingValues - stream.segments;
  if (unused != 0) {
    const auto body = out_.begin() + static_cast<std::ptrdiff_t>(start + kHeaderSize + kMaxLacingValues);
    std::copy(body, out_.end(), body - static_cast<std::ptrdiff_t>(unused));
    out_.resize(out_.size() - unused);
  }
  std::uint8_t* header = out_.data() + start;
  std::copy_n("OggS", 4, header);
  header[4] = 0;
  header[5] =
      static_cast<std::uint8_t>((stream.continued ? 1 : 0) | (stream.started ? 0 : 2) | (end_of_stream ? 4 : 0));
  store_le(header + 6, static_cast<std::uint64_t>(stream.granule_position), 8);
  store_le(header + 14, serial, 4);
  store_le(header + 18, stream.sequence, 4);
  store_le(header + 22, 0, 4);
  header[26] = static_cast<std::uint8_t>(stream.segments);
  store_le(header + 22, ogg_crc32(0, std::span<const std::uint8_t>(out_).subspan(start)), 4);
  ++stream.sequence;
  stream.started = true;
  stream.continued = false;
  stream.granule_position = -1;
  stream.segments = 0;
  tail_ = nullptr;
}

}  // namespace sablewren
