/*
 * Turns an Ogg file held in memory into packets, page by page. next() hands out the packets that
 * end on the current page and calls read_page() when they run out; read_page() finds a page,
 * checks it and cuts its body into packets_. Bytes of a packet still open at the page's end wait
 * in the StreamState of that serial, so pages of several streams may interleave. A packet within
 * one page is a view of the input, but a continued one is a view of assembled_, which a later page
 * may overwrite.
 */
#include "vorbis_optimizer/src/ogg/page_reader.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "vorbis_optimizer/src/ogg/crc32.h"

namespace sablewren {
namespace {

constexpr std::size_t kCaptureSearchLimit = 153600;
constexpr std::size_t kPageHeaderLength = 27;
constexpr std::string_view kCapturePattern = "OggS";

std::uint64_t read_le(std::span<const std::uint8_t> bytes, std::size_t offset, int length) {
  std::uint64_t value = 0;
  for (int i = 0; i < length; ++i) value |= std::uint64_t{bytes[offset + static_cast<std::size_t>(i)]} << (8 * i);
  return value;
}

bool capture_at(std::span<const std::uint8_t> input, std::size_t position) {
  // Needs position <= input.size(), or the subtraction wraps around.
  return input.size() - position >= kCapturePattern.size() &&
         std::memcmp(input.data() + position, kCapturePattern.data(), kCapturePattern.size()) == 0;
}

}  // namespace

std::string OggReadError::text() const {
  switch (kind_) {
    case Kind::kNoCapturePattern:
      return "No Ogg capture pattern found";
    case Kind::kNonZeroStreamStructureVersion:
      return "A non zero stream structure version was passed";
    case Kind::kChecksumMismatch:
      return "CRC32 hash mismatch";
    case Kind::kIo:
      return "I/O error";
    case Kind::kConstraintViolated:
      break;
  }
  return "Constraint violated";
}

std::string OggReadError::debug_text() const {
  switch (kind_) {
    case Kind::kNoCapturePattern:
      return "NoCapturePattern";
    case Kind::kNonZeroStreamStructureVersion:
      return "NonZeroStreamStructureVersion";
    case Kind::kChecksumMismatch:
      return "ChecksumMismatch";
    case Kind::kIo:
      return "Io";
    case Kind::kConstraintViolated:
      break;
  }
  return "ConstraintViolated";
}

// The page fields such as serial_ and granule_ can stay, since read_page() sets them before a
// packet uses them.
void OggPacketReader::rewind() {
  position_ = 0;
  pages_ = 0;
  streams_.clear();
  packets_.clear();
  next_packet_ = 0;
}

std::expected<std::optional<OggPacket>, OggReadError> OggPacketReader::next() {
  // Loops because a valid page may finish no packet, for instance one filled by the middle of a
  // long packet.
  while (next_packet_ >= packets_.size()) {
    const auto more = read_page();
    if (!more) return std::unexpected(more.error());
    if (!*more) return std::nullopt;
  }
  const PagePacket& part = packets_[next_packet_];
  OggPacket packet;
  packet.data = part.continued ? std::span<const std::uint8_t>(assembled_) : input_.subspan(part.offset, part.length);
  packet.serial = serial_;
  // The page's single granule position goes to each packet that ends on it.
  packet.granule_position = granule_;
  packet.first_on_page = next_packet_ == 0;
  packet.first_of_stream = packet.first_on_page && first_of_stream_;
  packet.last_on_page = next_packet_ + 1 == packets_.size();
  // If the end page finishes no packet, no packet carries this flag.
  packet.last_of_stream = packet.last_on_page && end_of_stream_;
  ++next_packet_;
  return packet;
}

std::expected<bool, OggReadError> OggPacketReader::read_page() {
  using Kind = OggReadError::Kind;
  const auto fail = [](Kind kind) { return std::unexpected(OggReadError(kind)); };
  packets_.clear();
  next_packet_ = 0;

  if (!capture_at(input_, position_)) {
    const std::size_t left = input_.size() - position_;
    // The extra four bytes let a pattern that starts exactly kCaptureSearchLimit bytes ahead still
    // be found.
    const std::size_t searched = std::min(left, kCaptureSearchLimit + kCapturePattern.size());
    const auto window = input_.subspan(position_, searched);
    const auto found = std::search(window.begin(), window.end(), kCapturePattern.begin(), kCapturePattern.end());
    if (found == window.end()) {
      // After at least one page, up to 153600 trailing bytes without a pattern count as a clean
      // end. Empty input has no page, so it is an error.
      if (pages_ == 0 || left > kCaptureSearchLimit) return fail(Kind::kNoCapturePattern);
      return false;
    }
    position_ += static_cast<std::size_t>(found - window.begin());
  }
  const std::size_t left = input_.size() - position_;
  if (left < kPageHeaderLength) return fail(Kind::kIo);
  const auto header = input_.subspan(position_);
  if (header[4] != 0) return fail(Kind::kNonZeroStreamStructureVersion);
  const std::uint8_t flags = header[5];
  const std::size_t segments = header[26];
  // The lacing values may be read only once they are known to be present.
  if (left < kPageHeaderLength + segments) return fail(Kind::kIo);
  std::size_t body_length = 0;
  for (std::size_t i = 0; i < segments; ++i) body_length += header[kPageHeaderLength + i];
  const std::size_t page_length = kPageHeaderLength + segments + body_length;
  if (left < page_length) return fail(Kind::kIo);
  static constexpr std::uint8_t kZeroChecksum[4] = {0, 0, 0, 0};
  // The checksum covers the whole page with its own field, bytes 22 to 25, taken as zeros.
  std::uint32_t crc = ogg_crc32(0, header.first(22));
  crc = ogg_crc32(crc, kZeroChecksum);
  crc = ogg_crc32(crc, header.subspan(26, page_length - 26));
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  if (crc != static_cast<std::uint32_t>(read_le(header, 22, 4))) return fail(Kind::kChecksumMismatch);
#endif

  const std::size_t page_start = position_;
  position_ += page_length;
  ++pages_;
  serial_ = static_cast<std::uint32_t>(read_le(header, 14, 4));
  granule_ = static_cast<std::int64_t>(read_le(header, 6, 8));
  const bool continued = (flags & 1) != 0;
  const bool beginning = (flags & 2) != 0;
  end_of_stream_ = (flags & 4) != 0;

  StreamState& stream = streams_[serial_];
  // A beginning page resets the state, so a serial can be used again after its stream ended, but
  // not while a packet is open.
  if (beginning) {
    if (stream.has_pending) return fail(Kind::kConstraintViolated);
    stream = StreamState{};
    stream.first_pending = true;
  } else if (stream.ended) {
    return fail(Kind::kConstraintViolated);
  }
  // Checks both ways: a continued page needs an open packet, and an open packet needs a continued
  // page.
  if (continued != stream.has_pending) return fail(Kind::kConstraintViolated);

  std::size_t offset = page_start + kPageHeaderLength + segments;
  std::size_t run_start = offset;
  bool run_continued = continued;
  // A value below 255 ends a packet. Values 255, 10, 0, 255 give packets of 265 and 0 bytes and
  // leave 255 bytes open.
  for (std::size_t i = 0; i < segments; ++i) {
    const std::uint8_t lacing = header[kPageHeaderLength + i];
    offset += lacing;
    if (lacing == 255) continue;
    packets_.push_back({run_start, offset - run_start, run_continued});
    run_start = offset;
    run_continued = false;
  }
  const bool unfinished = segments > 0 && header[kPageHeaderLength + segments - 1] == 255;
  if (unfinished && end_of_stream_) return fail(Kind::kConstraintViolated);
  // Must come before the unfinished tail is stored, or that tail would join the packet being
  // completed. The swap takes over the earlier bytes without copying them.
  if (!packets_.empty() && packets_.front().continued) {
    assembled_.swap(stream.pending);
    stream.pending.clear();
    stream.has_pending = false;
    const auto part = input_.subspan(packets_.front().offset, packets_.front().length);
    assembled_.insert(assembled_.end(), part.begin(), part.end());
  }
  // If no packet ended here, this extends the one already pending, so a packet can span many
  // pages.
  if (unfinished) {
    const auto part = input_.subspan(run_start, offset - run_start);
    stream.pending.insert(stream.pending.end(), part.begin(), part.end());
    stream.has_pending = true;
  }
  // The mark waits for the first page on which a packet ends.
  first_of_stream_ = stream.first_pending && !packets_.empty();
  if (first_of_stream_) stream.first_pending = false;
  if (end_of_stream_) stream.ended = true;
  return true;
}

}  // namespace sablewren
