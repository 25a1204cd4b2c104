#include "src/audio/vorbis_codebook_cost.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

namespace marrowkit::audio {
namespace {

constexpr std::array<std::uint8_t, 7> kSetupStart = {5, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr long kSync = 0x564342;
constexpr std::uint64_t kCodebookBytes = 2048;
constexpr std::uint64_t kLengthBytes = 1;
constexpr std::uint64_t kLookupValueBytes = 8;
constexpr std::uint64_t kDecodeTableBytes = 9;
constexpr std::uint64_t kVectorValueBytes = 4;
// Sorting a codebook's codewords takes 12n (their copy and the sort's
// buffer) before its 9n of tables are made: 3n more than the tables.
constexpr std::uint64_t kSortBytesBeyondTables = 3;

int ilog(long value) {
  return static_cast<int>(std::bit_width(static_cast<std::uint32_t>(value)));
}

// The greatest v with v^dimensions <= entries (dimensions >= 1).
long lookup1_values(long entries, long dimensions) {
  if (entries < 1) return 0;
  const auto fits = [&](long v) {
    if (v <= 1) return true;
    long power = 1;
    for (long i = 0; i < dimensions; ++i) {
      if (power > entries / v) return false;
      power *= v;
    }
    return true;
  };
  long values =
      std::max(1L, static_cast<long>(std::pow(static_cast<double>(entries), 1.0 / static_cast<double>(dimensions))));
  while (!fits(values)) --values;
  while (fits(values + 1)) ++values;
  return values;
}

// The bytes of the packet that libogg's reader has not started yet.
long bytes_left(oggpack_buffer& bits) {
  return bits.storage - oggpack_bytes(&bits);
}

struct Codebook {
  long entries = -1;
  std::uint64_t used = 0;
  long dimensions = 0;
  long lookup_values = 0;
  bool has_lookup = false;

  std::uint64_t header_bytes() const {
    return kCodebookBytes + kLengthBytes * static_cast<std::uint64_t>(std::max(entries, 0L)) +
           kLookupValueBytes * static_cast<std::uint64_t>(lookup_values);
  }
  std::uint64_t decode_bytes() const {
    const std::uint64_t values = has_lookup ? kVectorValueBytes * static_cast<std::uint64_t>(dimensions) : 0;
    return (kDecodeTableBytes + values) * used;
  }
};

// Reads one codebook; false where libvorbis refuses it. `book` holds what
// was read up to there (its entries once they are known).
bool read_codebook(oggpack_buffer& bits, Codebook& book) {
  if (oggpack_read(&bits, 24) != kSync) return false;
  book.dimensions = oggpack_read(&bits, 16);
  const long entries = oggpack_read(&bits, 24);
  // The dimensions ran out only if the entries did too.
  if (entries == -1 || ilog(book.dimensions) + ilog(entries) > 24) return false;
  book.entries = entries;

  switch (oggpack_read(&bits, 1)) {
    case 0: {
      // A read past the end (-1) counts as sparse, as in libvorbis.
      const bool sparse = oggpack_read(&bits, 1) != 0;
      if ((entries * (sparse ? 1 : 5) + 7) >> 3 > bytes_left(bits)) return false;
      if (!sparse) {
        // Every entry has a 5-bit length, all within the packet.
        oggpack_adv(&bits, static_cast<int>(entries * 5));
        book.used = static_cast<std::uint64_t>(entries);
        break;
      }
      for (long entry = 0; entry < entries; ++entry) {
        if (oggpack_read1(&bits) == 0) continue;
        if (oggpack_read(&bits, 5) == -1) return false;
        ++book.used;
      }
      break;
    }
    case 1: {
      // Runs of entries, one a length from the shortest: the length grows
      // with every run, so at most 32 runs are read.
      long length = oggpack_read(&bits, 5) + 1;
      if (length == 0) return false;
      for (long entry = 0; entry < entries; ++length) {
        const long run = oggpack_read(&bits, ilog(entries - entry));
        if (run == -1) return false;
        if (length > 32 || run > entries - entry || (run > 0 && ((run - 1) >> (length - 1)) > 1)) return false;
        entry += run;
      }
      book.used = static_cast<std::uint64_t>(entries);
      break;
    }
    default:
      return false;
  }

  const long lookup_type = oggpack_read(&bits, 4);
  if (lookup_type == 0) return true;
  if (lookup_type != 1 && lookup_type != 2) return false;
  oggpack_read(&bits, 32);  // minimum value
  oggpack_read(&bits, 32);  // delta value
  const long value_bits = oggpack_read(&bits, 4) + 1;
  if (oggpack_read(&bits, 1) == -1) return false;
  const long values = lookup_type == 2       ? entries * book.dimensions
                      : book.dimensions == 0 ? 0
                                             : lookup1_values(entries, book.dimensions);
  if ((values * value_bits + 7) >> 3 > bytes_left(bits)) return false;
  oggpack_adv(&bits, static_cast<int>(values * value_bits));
  book.has_lookup = true;
  book.lookup_values = values;
  return true;
}

}  // namespace

VorbisCodebooks read_vorbis_codebooks(std::span<const std::uint8_t> setup_packet) {
  VorbisCodebooks codebooks;
  if (setup_packet.size() < kSetupStart.size() ||
      !std::ranges::equal(setup_packet.first(kSetupStart.size()), kSetupStart)) {
    return codebooks;
  }
  oggpack_buffer bits;
  // libogg only reads through the pointer, and takes the size as an int,
  // as libvorbis hands it the packet.
  oggpack_readinit(&bits, const_cast<std::uint8_t*>(setup_packet.data()), static_cast<int>(setup_packet.size()));
  oggpack_adv(&bits, 8 * static_cast<int>(kSetupStart.size()));
  const long declared = oggpack_read(&bits, 8) + 1;
  if (declared == 0) return codebooks;  // the count ran out
  std::uint64_t decode_bytes = 0;
  std::uint64_t largest = 0;
  for (long i = 0; i < declared; ++i) {
    Codebook book;
    const bool accepted = read_codebook(bits, book);
    codebooks.heap_bytes += book.header_bytes();
    if (!accepted) return codebooks;
    decode_bytes += book.decode_bytes();
    largest = std::max(largest, book.used);
    codebooks.count += 1;
    codebooks.end_bit = static_cast<std::uint64_t>(oggpack_bits(&bits));
  }
  codebooks.accepted = true;
  codebooks.heap_bytes += decode_bytes + kSortBytesBeyondTables * largest;
  codebooks.largest_used_entries = static_cast<std::uint32_t>(largest);
  return codebooks;
}

}  // namespace marrowkit::audio
