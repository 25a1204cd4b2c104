/*
 * Checks, parses and rewrites the identification and comment header packets of a Vorbis stream.
 * Each parse function first runs the common header check, then fills a struct; the matching copy
 * function later builds the output packet from that struct, and for the identification header from
 * the original packet too. The identification parse rejects bad values, while a comment header cut
 * short still yields what was read before the end. Vendor and comment policies take effect during
 * the parse, so the comment copy writes its data unchanged.
 */
#include "vorbis_optimizer/src/vorbis/header_packets.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include "src/util/utf8.h"
#include "vorbis_optimizer/src/log_targets.h"

namespace sablewren {
namespace {

using E = VorbisOptimizerError;

// The 7 common bytes, then version (4), channels (1), sampling frequency (4), three bitrates (12),
// block sizes (1) and the framing byte (1).
constexpr std::size_t kIdentificationHeaderLength = 30;
constexpr std::string_view kVorbisPattern = "vorbis";

// Reads little-endian, so 44 AC 00 00 gives 44100. The caller must make sure that four bytes exist
// at the offset, as the span's indexing has no required check. Each byte is widened before its
// shift, because a uint8_t promotes to int and a shift by 24 could reach the sign bit.
std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

void write_u32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

void append_u32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  write_u32(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

// Used for log messages alone; the vendor and comment bytes that are kept stay as the packet holds
// them, even when they are not valid UTF-8.
std::string lossy_text(std::span<const std::uint8_t> bytes) {
  return marrowkit::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// The size test must come first, or a short input would put the start iterator before the span.
// The cast matters where char is signed: a byte of 0x80 or more would otherwise compare unequal.
bool ends_with(std::span<const std::uint8_t> bytes, std::string_view suffix) {
  return bytes.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(), bytes.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> vendor_by_policy(std::span<const std::uint8_t> vendor, VendorStringPolicy policy) {
  switch (policy) {
    case VendorStringPolicy::kKeep:
      return {vendor.begin(), vendor.end()};
    case VendorStringPolicy::kReplaceWithLongTag:
      return bytes_of(kLongVendorTag);
    case VendorStringPolicy::kAppendLongTag:
      return append_vendor_tag(vendor, kLongVendorTag);
    case VendorStringPolicy::kAppendShortTag:
      return append_vendor_tag(vendor, kShortVendorTag);
    // Clearing gives an empty vendor string, which the copy writes as a length of 0.
    case VendorStringPolicy::kClear:
      break;
  }
  return {};
}

// Reads of the comment header: each gives nothing when the packet ends
// first.
class CommentReader {
 public:
  explicit CommentReader(std::span<const std::uint8_t> body) : body_(body) {}
  std::optional<std::uint32_t> u32() {
    // Compares with the bytes left, not with offset_ + 4. offset_ never passes the size, so the
    // subtraction can't wrap, and a failed read leaves the offset where it was.
    if (body_.size() - offset_ < 4) return std::nullopt;
    const std::uint32_t value = read_u32(body_, offset_);
    offset_ += 4;
    return value;
  }
  std::optional<std::span<const std::uint8_t>> bytes(std::uint32_t length) {
    // The length comes from the packet and may be any 32-bit value; with 10 bytes left, a length
    // of 4294967295 simply gives nothing. The result is a view into the packet, not a copy.
    if (body_.size() - offset_ < length) return std::nullopt;
    const auto bytes = body_.subspan(offset_, length);
    offset_ += length;
    return bytes;
  }

 private:
  std::span<const std::uint8_t> body_;
  std::size_t offset_ = 0;
};

}  // namespace

std::expected<void, VorbisOptimizerError> validate_header_packet(std::span<const std::uint8_t> packet,
                                                                 PacketType expected) {
  log(Level::kTrace, kOptimizerTarget, [] { return std::string("Performing common Vorbis header packet validation"); });
  // One type byte and the six pattern bytes; the checks below read exactly these.
  if (packet.size() < 7) return std::unexpected(E::TooSmallPacket{packet.size()});
  const auto type = packet_type_from_byte(packet[0]);
  if (!type) return std::unexpected(E::InvalidPacketType{type.error()});
  // The type is tested before the pattern, so a packet of another valid type is reported as
  // unexpected even if its pattern is also wrong.
  if (*type != expected) return std::unexpected(E::UnexpectedPacketType{expected, *type});
  if (std::memcmp(packet.data() + 1, kVorbisPattern.data(), kVorbisPattern.size()) != 0) {
    return std::unexpected(E::InvalidPattern{});
  }
  return {};
}

std::expected<VorbisIdentification, VorbisOptimizerError> parse_identification_header(
    std::span<const std::uint8_t> packet) {
  log(Level::kTrace, kOptimizerTarget, [] { return std::string("Decoding identification header Vorbis packet"); });
  if (auto valid = validate_header_packet(packet, PacketType::kIdentificationHeader); !valid) {
    return std::unexpected(valid.error());
  }
  // A longer packet is accepted here, and the framing byte is not examined;
  // copy_identification_header trims the one and sets the other.
  if (packet.size() < kIdentificationHeaderLength) {
    return std::unexpected(
        E::UnexpectedHeaderPacketLength{PacketType::kIdentificationHeader, kIdentificationHeaderLength, packet.size()});
  }
  if (const std::uint32_t version = read_u32(packet, 7); version != 0) {
    return std::unexpected(E::IncompatibleVorbisVersion{version});
  }
  VorbisIdentification id;
  id.audio_channels = packet[11];
  if (id.audio_channels == 0) return std::unexpected(E::InvalidChannelCount{0});
  id.sampling_frequency = read_u32(packet, 12);
  if (id.sampling_frequency == 0) return std::unexpected(E::InvalidSamplingFrequency{0});
  // The bitrates are signed: the stored bits FF FF FF FF become -1.
  id.maximum_bitrate = static_cast<std::int32_t>(read_u32(packet, 16));
  id.nominal_bitrate = static_cast<std::int32_t>(read_u32(packet, 20));
  id.minimum_bitrate = static_cast<std::int32_t>(read_u32(packet, 24));
  // The byte holds two exponents of 2, the short size in the low half: 0xB8 gives 256 and 2048.
  // The largest exponent, 15, gives 32768, which still fits 16 bits.
  id.short_block_size = static_cast<std::uint16_t>(1u << (packet[28] & 0x0F));
  id.long_block_size = static_cast<std::uint16_t>(1u << (packet[28] >> 4));
  const auto valid_size = [](std::uint16_t size) { return size >= 64 && size <= 8192; };
  if (!valid_size(id.short_block_size) || !valid_size(id.long_block_size) || id.short_block_size > id.long_block_size) {
    return std::unexpected(E::InvalidBlocksizes{id.short_block_size, id.long_block_size});
  }
  log(Level::kInfo, kOptimizerTarget, [&] {
    return "Vorbis identification header: " + std::to_string(id.audio_channels) + " channel(s), " +
           std::to_string(id.sampling_frequency) +
           " Hz sampling frequency, minimum, nominal and maximum bitrates: " + std::to_string(id.minimum_bitrate) +
           ", " + std::to_string(id.nominal_bitrate) + " and " + std::to_string(id.maximum_bitrate) + ", blocksizes " +
           std::to_string(id.short_block_size) + " and " + std::to_string(id.long_block_size);
  });
  return id;
}

std::expected<CommentHeaderData, VorbisOptimizerError> parse_comment_header(std::span<const std::uint8_t> packet,
                                                                            const VorbisHeaderSettings& settings) {
  log(Level::kTrace, kCommentHeaderParseTarget, [] { return std::string("Decoding comment header Vorbis packet"); });
  if (auto valid = validate_header_packet(packet, PacketType::kCommentHeader); !valid) {
    return std::unexpected(valid.error());
  }
  CommentHeaderData data;
  CommentReader reader(packet.subspan(7));
  // The reads run in a lambda called at once, so that a return at any missing field leaves just
  // the parse, and data keeps what was stored so far.
  const bool complete = [&] {
    const auto vendor_length = reader.u32();
    if (!vendor_length) return false;
    const auto vendor = reader.bytes(*vendor_length);
    if (!vendor) return false;
    log(Level::kInfo, kCommentHeaderParseTarget, [&] { return "Encoder vendor string: " + lossy_text(*vendor); });
    // Stored before the comment count is read, so a packet that ends right after the vendor string
    // still keeps it.
    data.vendor = vendor_by_policy(*vendor, settings.vendor_string_policy);
    const auto count = reader.u32();
    if (!count) return false;
    log(Level::kInfo, kCommentHeaderParseTarget, [&] { return "User comment count: " + std::to_string(*count); });
    // Returns before any comment is read, so a packet cut short within its comments gives no
    // warning under these policies.
    if (settings.user_comment_policy != UserCommentPolicy::kKeep) {
      log(Level::kTrace, kCommentHeaderParseTarget, [] { return std::string("Skipping user comments"); });
      return true;
    }
    log(Level::kTrace, kCommentHeaderParseTarget, [] { return std::string("Copying user comments"); });
    // The count is not used to reserve memory. Each round consumes at least four bytes, so an
    // inflated count stops at the end of the packet.
    for (std::uint32_t i = 0; i < *count; ++i) {
      const auto length = reader.u32();
      if (!length) return false;
      const auto comment = reader.bytes(*length);
      if (!comment) return false;
      log(Level::kInfo, kCommentHeaderParseTarget, [&] { return "User comment: " + lossy_text(*comment); });
      data.user_comments.emplace_back(comment->begin(), comment->end());
    }
    return true;
  }();
  if (!complete) {
    log(Level::kWarn, kCommentHeaderParseTarget, [] {
      return std::string(
          "End of Vorbis packet while decoding the comment header. The comment header is likely corrupt, but "
          "optimization can continue");
    });
  }
  return data;
}

std::vector<std::uint8_t> append_vendor_tag(std::span<const std::uint8_t> vendor, std::string_view tag) {
  std::vector<std::uint8_t> result(vendor.begin(), vendor.end());
  // Either tag at the end, after "; ", stops the append, so a vendor that already has the short
  // tag does not get the long one too, and repeated runs don't lengthen it.
  for (const std::string_view known : {kShortVendorTag, kLongVendorTag}) {
    if (ends_with(vendor, "; " + std::string(known))) return result;
  }
  result.push_back(';');
  result.push_back(' ');
  result.insert(result.end(), tag.begin(), tag.end());
  return result;
}

// Needs a packet that parse_identification_header accepted, since bytes up to 29 are accessed
// unchecked. The sampling frequency and bitrates come from the struct, so changes made there reach
// the output; version, channel count and block sizes come from the packet.
void copy_identification_header(std::span<const std::uint8_t> packet, const VorbisIdentification& identification,
                                std::vector<std::uint8_t>& out) {
  log(Level::kTrace, kIdentificationHeaderCopyTarget,
      [] { return std::string("Optimizing identification header Vorbis packet"); });
  out.assign(packet.begin(), packet.end());
  const std::uint32_t recorded[4] = {identification.sampling_frequency,
                                     static_cast<std::uint32_t>(identification.maximum_bitrate),
                                     static_cast<std::uint32_t>(identification.nominal_bitrate),
                                     static_cast<std::uint32_t>(identification.minimum_bitrate)};
  // The array order must match the packet: bytes 12, 16, 20 and 24 hold the frequency, then the
  // maximum, nominal and minimum bitrates.
  for (std::size_t i = 0; i < 4; ++i) write_u32(out.data() + 12 + 4 * i, recorded[i]);
  if (out[29] != 1) {
    log(Level::kTrace, kIdentificationHeaderCopyTarget, [] { return std::string("Fixing framing bit"); });
    // Sets the whole byte, which also clears its seven unused bits.
    out[29] = 1;
  }
  if (out.size() > kIdentificationHeaderLength) {
    log(Level::kTrace, kIdentificationHeaderCopyTarget,
        [] { return std::string("Removing trailing bytes at end of packet"); });
    out.resize(kIdentificationHeaderLength);
  }
}

// Lengths and counts are stored in 32 bits, so larger ones fail with TooBigInteger. The first
// check leaves the output untouched, but a too long comment fails midway and leaves a partial
// packet in it.
std::expected<void, VorbisOptimizerError> copy_comment_header(const CommentHeaderData& data,
                                                              std::vector<std::uint8_t>& out) {
  log(Level::kTrace, kCommentHeaderCopyTarget, [] { return std::string("Optimizing comment header Vorbis packet"); });
  constexpr std::size_t kMax = std::numeric_limits<std::uint32_t>::max();
  const std::size_t vendor_length = data.vendor ? data.vendor->size() : 0;
  if (vendor_length > kMax || data.user_comments.size() > kMax) return std::unexpected(E::TooBigInteger{});
  out.clear();
  out.push_back(static_cast<std::uint8_t>(PacketType::kCommentHeader));
  out.insert(out.end(), kVorbisPattern.begin(), kVorbisPattern.end());
  append_u32(out, static_cast<std::uint32_t>(vendor_length));
  if (data.vendor) out.insert(out.end(), data.vendor->begin(), data.vendor->end());
  append_u32(out, static_cast<std::uint32_t>(data.user_comments.size()));
  for (const auto& comment : data.user_comments) {
    if (comment.size() > kMax) return std::unexpected(E::TooBigInteger{});
    append_u32(out, static_cast<std::uint32_t>(comment.size()));
    out.insert(out.end(), comment.begin(), comment.end());
  }
  // The framing byte ends the packet; with no vendor and no comments the result is 7 + 4 + 4 + 1 =
  // 16 bytes.
  out.push_back(1);
  return {};
}

}  // namespace sablewren
