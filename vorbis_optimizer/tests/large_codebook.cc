/*
 * Makes Ogg Vorbis test input whose setup header declares a very large number of codebook entries
 * in few bytes. One route patches an existing file: the page walk finds the setup packet, the
 * codebook scan finds the bit where the last codebook ends, a new codebook is spliced in there and
 * the page is rebuilt with a new checksum. The other route writes a whole setup header and lets
 * libogg page it. Both share one writer of ordered codebooks, and a failed check throws through
 * one helper. Positions are in bits once the fixed eight bytes of the setup packet are passed,
 * because codebooks need not end on a byte boundary.
 */
#include "vorbis_optimizer/tests/large_codebook.h"

#include <ogg/ogg.h>

#include <bit>
#include <stdexcept>
#include <string>
#include <utility>

#include "vorbis_optimizer/src/bitstream/bit_reader.h"
#include "vorbis_optimizer/src/bitstream/bit_writer.h"
#include "vorbis_optimizer/src/ogg/crc32.h"
#include "vorbis_optimizer/tests/setup_builder.h"

namespace sablewren::testing {
namespace {

constexpr std::uint32_t kSync = 0x564342;
constexpr std::size_t kCodebooksStart = 8;  // Type, "vorbis", codebook count.
// The fixed part of an Ogg page header; its last byte, at offset 26, counts the lacing values that
// follow.
constexpr std::size_t kPageHeader = 27;

[[noreturn]] void fail(const std::string& what) {
  throw std::runtime_error("large codebook: " + what);
}

unsigned ilog(std::uint32_t value) {
  return static_cast<unsigned>(std::bit_width(value));
}

std::uint32_t read(BitReader& reader, unsigned width) {
  const auto value = reader.read(width);
  if (!value) fail("the setup header ends inside a codebook");
  return *value;
}

// The largest r with r^dimensions <= entries.
std::uint64_t lookup1_values(std::uint32_t entries, std::uint32_t dimensions) {
  // Without this check the search below would not end: the power would stay 1 for each candidate.
  if (dimensions == 0) fail("a lookup table of no dimensions");
  std::uint64_t values = 0;
  for (;;) {
    std::uint64_t power = 1;
    // Tests values + 1 and stops multiplying once the power passes entries, so 64 bits are enough.
    // With 10 entries of 2 dimensions, 1, 4 and 9 fit and 16 does not, which gives 3.
    for (std::uint32_t i = 0; i < dimensions && power <= entries; ++i) power *= values + 1;
    if (power > entries) return values;
    ++values;
  }
}

// Reads past one codebook; returns its entries.
std::uint32_t skip_codebook(BitReader& reader) {
  if (read(reader, 24) != kSync) fail("no codebook sync pattern");
  const std::uint32_t dimensions = read(reader, 16);
  const std::uint32_t entries = read(reader, 24);
  if (read(reader, 1) != 0) {
    read(reader, 5);
    // Each run count is as wide as the number of entries still without a length. A count of 0
    // makes no progress but uses up bits, so the loop still ends, at the latest when the packet
    // runs out.
    for (std::uint32_t entry = 0; entry < entries;) entry += read(reader, ilog(entries - entry));
  } else {
    const bool sparse = read(reader, 1) != 0;
    for (std::uint32_t entry = 0; entry < entries; ++entry) {
      // In a sparse codebook a flag precedes each entry, and an unused entry has no length field.
      if (!sparse || read(reader, 1) != 0) read(reader, 5);
    }
  }
  const std::uint32_t lookup_type = read(reader, 4);
  if (lookup_type == 1 || lookup_type == 2) {
    read(reader, 32);
    read(reader, 32);
    const unsigned value_bits = read(reader, 4) + 1;
    read(reader, 1);
    // Computed in 64 bits, since 24-bit entries times 16-bit dimensions can exceed 32 bits.
    const std::uint64_t values =
        lookup_type == 1 ? lookup1_values(entries, dimensions) : std::uint64_t{entries} * dimensions;
    for (std::uint64_t i = 0; i < values; ++i) read(reader, value_bits);
  }
  return entries;
}

struct Codebooks {
  std::uint64_t entries = 0;
  // Bit position after the last codebook.
  std::size_t end = 0;
};

// The resulting end counts from byte kCodebooksStart, not from the start of the packet, so it is
// also the number of bits to copy from there.
Codebooks scan_codebooks(std::span<const std::uint8_t> setup_packet) {
  if (setup_packet.size() < kCodebooksStart || setup_packet[0] != 5) fail("not a setup header");
  BitReader reader(setup_packet.subspan(kCodebooksStart));
  Codebooks codebooks;
  // The header stores the number of codebooks less one, hence the <=.
  for (unsigned i = 0; i <= setup_packet[kCodebooksStart - 1]; ++i) codebooks.entries += skip_codebook(reader);
  codebooks.end = reader.bit_position();
  return codebooks;
}

// Neither side has to be byte aligned. When bits is a multiple of 32 the last step has width 0.
void copy_bits(BitReader& reader, std::size_t bits, BitWriter& writer) {
  for (; bits >= 32; bits -= 32) writer.write(read(reader, 32), 32);
  writer.write(read(reader, static_cast<unsigned>(bits)), static_cast<unsigned>(bits));
}

struct Page {
  std::size_t offset = 0;
  std::size_t size = 0;
  std::span<const std::uint8_t> lacing;
};

// The offset must not exceed ogg.size(), or the subtraction wraps. The size of a page already
// returned from offset 0 meets this.
Page page_at(std::span<const std::uint8_t> ogg, std::size_t offset) {
  if (ogg.size() - offset < kPageHeader || ogg[offset] != 'O' || ogg[offset + 1] != 'g') fail("no Ogg page");
  const std::size_t segments = ogg[offset + 26];
  if (ogg.size() - offset - kPageHeader < segments) fail("a page cut short");
  Page page{offset, kPageHeader + segments, ogg.subspan(offset + kPageHeader, segments)};
  // The lacing values add up to the body length, so size covers header, lacing table and body.
  for (const std::uint8_t value : page.lacing) page.size += value;
  if (ogg.size() - offset < page.size) fail("a page cut short");
  return page;
}

// The packets of a page on which each of them starts and ends.
std::vector<std::span<const std::uint8_t>> whole_packets(std::span<const std::uint8_t> ogg, const Page& page) {
  std::vector<std::span<const std::uint8_t>> packets;
  std::size_t at = page.offset + kPageHeader + page.lacing.size();
  std::size_t length = 0;
  for (const std::uint8_t value : page.lacing) {
    length += value;
    // A value of 255 means that the packet goes on; a smaller one, even 0, ends it. The values
    // 255, 255, 0 make one packet of 510 bytes.
    if (value == 255) continue;
    packets.push_back(ogg.subspan(at, length));
    at += length;
    length = 0;
  }
  if (length != 0) fail("the header page does not end with its last packet");
  return packets;
}

// A codebook of `entries` entries of `dimensions` without lookup, in the
// ordered form, whose codewords of one or two lengths form a complete
// code: 2^L - n codewords of length L - 1 and 2n - 2^L of length L, where
// 2^(L-1) < n <= 2^L.
void write_ordered_codebook(BitWriter& writer, std::uint32_t entries, std::uint16_t dimensions) {
  // Needs at least 2 entries, or the length is 0 and length - 1 wraps. For 5 entries the length is
  // 3 and shorter is 8 - 5 = 3: three codewords of length 2 and two of length 3, and 3/4 + 2/8 =
  // 1.
  const unsigned length = ilog(entries - 1);
  const std::uint32_t shorter = (std::uint32_t{1} << length) - entries;
  writer.write(kSync, 24);
  writer.write(dimensions, 16);
  writer.write(entries, 24);
  writer.write(1, 1);  // Ordered: one run of entries per length, from the shortest.
  if (shorter > 0) {
    // The field holds the first length less one, here (length - 1) - 1. It cannot wrap: shorter is
    // above 0 only from 3 entries on, where length is at least 2.
    writer.write(length - 2, 5);
    writer.write(shorter, ilog(entries));
    writer.write(entries - shorter, ilog(entries - shorter));
  } else {
    writer.write(length - 1, 5);
    writer.write(entries, ilog(entries));
  }
  writer.write(0, 4);  // No lookup.
}

// A length that is a multiple of 255 gets a closing 0, without which the packet would seem to
// continue.
void append_lacing(std::vector<std::uint8_t>& lacing, std::size_t length) {
  for (; length >= 255; length -= 255) lacing.push_back(255);
  lacing.push_back(static_cast<std::uint8_t>(length));
}

}  // namespace

std::uint64_t declared_codebook_entries(std::span<const std::uint8_t> setup_packet) {
  return scan_codebooks(setup_packet).entries;
}

std::vector<std::uint8_t> with_extra_codebook(std::span<const std::uint8_t> setup_packet, std::uint32_t entries,
                                              std::uint16_t dimensions) {
  if (entries < 2 || entries > 0xFF'FFFF) fail("the extra codebook's entries must be 2 to 2^24 - 1");
  const Codebooks codebooks = scan_codebooks(setup_packet);
  if (setup_packet[kCodebooksStart - 1] == 255) fail("the setup header has 256 codebooks already");
  std::vector<std::uint8_t> packet(setup_packet.begin(), setup_packet.begin() + kCodebooksStart);
  // Raises the stored codebook count; the check for 255 above keeps the byte from wrapping to 0.
  ++packet.back();
  BitReader reader(setup_packet.subspan(kCodebooksStart));
  BitWriter writer(packet);
  copy_bits(reader, codebooks.end, writer);
  // Placed after the existing codebooks, so these keep their numbers and the references in the
  // rest of the header still hold.
  write_ordered_codebook(writer, entries, dimensions);
  copy_bits(reader, reader.bits_left(), writer);
  writer.finish();
  return packet;
}

std::vector<std::uint8_t> ogg_with_extra_codebook(std::span<const std::uint8_t> ogg, std::uint32_t entries,
                                                  std::uint16_t dimensions) {
  const Page first = page_at(ogg, 0);
  const Page headers = page_at(ogg, first.size);
  const auto packets = whole_packets(ogg, headers);
  if (packets.size() != 2) fail("the second page does not hold exactly the comment and setup headers");
  const std::vector<std::uint8_t> setup = with_extra_codebook(packets[1], entries, dimensions);

  std::vector<std::uint8_t> lacing;
  append_lacing(lacing, packets[0].size());
  append_lacing(lacing, setup.size());
  // The count of lacing values is a single byte. Staying within one page also lets the later pages
  // keep their sequence numbers.
  if (lacing.size() > 255) fail("the new header page would need more than 255 lacing values");
  std::vector<std::uint8_t> out(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(headers.offset + 26));
  const std::size_t page = out.size() - 26;
  out.push_back(static_cast<std::uint8_t>(lacing.size()));
  out.insert(out.end(), lacing.begin(), lacing.end());
  out.insert(out.end(), packets[0].begin(), packets[0].end());
  out.insert(out.end(), setup.begin(), setup.end());
  // The checksum is computed with its own field set to zero, and before the later pages are
  // appended, so that it covers this page alone.
  for (std::size_t i = 22; i < 26; ++i) out[page + i] = 0;
  const std::uint32_t crc = ogg_crc32(0, std::span(out).subspan(page));
  for (std::size_t i = 0; i < 4; ++i) out[page + 22 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  out.insert(out.end(), ogg.begin() + static_cast<std::ptrdiff_t>(headers.offset + headers.size), ogg.end());
  return out;
}

std::uint32_t entries_to_reach(std::span<const std::uint8_t> ogg, std::uint64_t total) {
  const Page first = page_at(ogg, 0);
  const auto packets = whole_packets(ogg, page_at(ogg, first.size));
  if (packets.size() != 2) fail("the second page does not hold exactly the comment and setup headers");
  const std::uint64_t declared = declared_codebook_entries(packets[1]);
  // The first test comes first so that the subtraction cannot wrap. With 1000 entries declared, a
  // total of 1500 gives 500, while 1001 fails because an extra codebook has at least 2.
  if (total < declared + 2 || total - declared > 0xFF'FFFF) fail("no extra codebook reaches that total");
  return static_cast<std::uint32_t>(total - declared);
}

std::vector<std::uint8_t> ogg_of_setup(std::vector<std::uint8_t> setup, std::uint32_t serial) {
  std::vector<std::uint8_t> identification = identification_packet(1);
  std::vector<std::uint8_t> comment = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(serial));
  std::vector<std::uint8_t> out;
  const auto append_pages = [&] {
    ogg_page page;
    // A long setup header spans several pages, so this flushes until nothing is left. Each page is
    // copied at once, as its pointers refer to the stream's own memory.
    while (ogg_stream_flush(&stream, &page) != 0) {
      out.insert(out.end(), page.header, page.header + page.header_len);
      out.insert(out.end(), page.body, page.body + page.body_len);
    }
  };
  std::vector<std::uint8_t>* packets[] = {&identification, &comment, &setup};
  for (long number = 0; number < 3; ++number) {
    std::vector<std::uint8_t>& bytes = *packets[number];
    ogg_packet packet{.packet = bytes.data(),
                      .bytes = static_cast<long>(bytes.size()),
                      .b_o_s = number == 0 ? 1 : 0,
                      .e_o_s = number == 2 ? 1 : 0,
                      .granulepos = 0,
                      .packetno = number};
    ogg_stream_packetin(&stream, &packet);
    // The identification header alone on the first page.
    if (number == 0) append_pages();
  }
  append_pages();
  ogg_stream_clear(&stream);
  return out;
}

std::vector<std::uint8_t> ogg_with_codebooks(std::uint32_t count, std::uint32_t entries, std::uint16_t dimensions) {
  if (count < 1 || count > 255) fail("the codebooks must be 1 to 255");
  if (entries < 2 || entries > 0xFF'FFFF) fail("the codebooks' entries must be 2 to 2^24 - 1");
  // The small codebook first, then the large ones: count + 1 in all.
  std::vector<std::uint8_t> setup = {5, 'v', 'o', 'r', 'b', 'i', 's', static_cast<std::uint8_t>(count)};
  BitWriter writer(setup);
  const SetupBuilder defaults;
  write_codebook(writer, defaults.codebooks.front());
  for (std::uint32_t i = 0; i < count; ++i) write_ordered_codebook(writer, entries, dimensions);
  defaults.time_domain(writer);
  defaults.floors(writer);
  defaults.residues(writer);
  defaults.mappings(writer);
  defaults.modes(writer);
  writer.write(1, 1);  // Framing.
  writer.finish();
  return ogg_of_setup(std::move(setup));
}

}  // namespace sablewren::testing
