// The scan of libvorbis's cost before it decodes: the codebooks that the
// scan accepts against libvorbis's own codebook reader, its heap figures
// against what libvorbis holds, and the links, holes and damaged pages of
// whole files.
#include "src/audio/vorbis_setup_scan.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <ogg/ogg.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "src/audio/vorbis_codebook_cost.h"
#include "src/audio/vorbis_file_source.h"
#include "src/util/stack_thread.h"
#include "testing/files.h"
#include "testing/sounds.h"
#include "vorbis_optimizer/tests/large_codebook.h"
#include "vorbis_optimizer/tests/setup_builder.h"

// libvorbis exports its codebook reader, though no public header declares
// it.
extern "C" {
// The type stays incomplete here, so the test can only pass pointers to it between the two
// functions below.
struct static_codebook;
// Gives null for a codebook it refuses. A book it does return belongs to the caller, who hands it
// to vorbis_staticbook_destroy.
static_codebook* vorbis_staticbook_unpack(oggpack_buffer* bits);
void vorbis_staticbook_destroy(static_codebook* book);
}

namespace marrowkit::audio {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Writer = std::function<void(oggpack_buffer&)>;

constexpr unsigned long kSync = 0x564342;

// A setup header's start and codebook count, then what `codebooks` writes.
Bytes setup_packet(int count, const Writer& codebooks) {
  // The count is stored less one in 8 bits, so it must be 1 to 256. The packet ends after the
  // codebooks. Its bytes are copied out before oggpack_writeclear frees the buffer, and a last
  // partial byte is padded with zero bits.
  oggpack_buffer bits;
  oggpack_writeinit(&bits);
  for (const char c : std::string("\x05vorbis")) oggpack_write(&bits, static_cast<unsigned char>(c), 8);
  oggpack_write(&bits, static_cast<unsigned long>(count - 1), 8);
  codebooks(bits);
  const Bytes packet(oggpack_get_buffer(&bits), oggpack_get_buffer(&bits) + oggpack_bytes(&bits));
  oggpack_writeclear(&bits);
  return packet;
}

// These 64 bits open a codebook in either form. With 24 bits for the entries, 2^24 - 1 is the most
// that a test can ask for.
void head(oggpack_buffer& b, unsigned long dimensions, unsigned long entries, unsigned long sync = kSync) {
  oggpack_write(&b, sync, 24);
  oggpack_write(&b, dimensions, 16);
  oggpack_write(&b, entries, 24);
}
// The ordered form: the first length, then (count, bits) of each run.
void ordered(oggpack_buffer& b, unsigned long first_length, const std::vector<std::pair<unsigned long, int>>& runs) {
  // Each run's codewords are one bit longer than those of the run before. The reader takes a count
  // in as many bits as the number of entries still left needs, so the caller must give that width:
  // with 5 entries, {3, 3} is read in 3 bits, and {2, 2} in 2 bits for the 2 that remain.
  oggpack_write(&b, 1, 1);
  oggpack_write(&b, first_length - 1, 5);
  for (const auto& [count, width] : runs) oggpack_write(&b, count, width);
}
void no_lookup(oggpack_buffer& b) {
  oggpack_write(&b, 0, 4);
}
// A lookup of `type` with `values` values of 4 bits.
void lookup(oggpack_buffer& b, unsigned long type, unsigned long values) {
  oggpack_write(&b, type, 4);
  oggpack_write(&b, 0x6010'0000, 32);
  oggpack_write(&b, 0x6010'0000, 32);
  // The width of a value is stored less one, so 3 announces the 4-bit values written by the loop.
  oggpack_write(&b, 3, 4);
  oggpack_write(&b, 0, 1);
  for (unsigned long i = 0; i < values; ++i) oggpack_write(&b, 1, 4);
}
// Five entries of lengths 2, 2, 2, 3 and 3.
void five_entries(oggpack_buffer& b) {
  // The lengths fill the code exactly: three codewords of 2 bits take 3/4 of it and two of 3 bits
  // the remaining 1/4.
  head(b, 1, 5);
  ordered(b, 2, {{3, 3}, {2, 2}});
  no_lookup(b);
}

// `count` and `end_bit` cover the codebooks accepted before the first refusal, so they also say
// how far a refused packet was read. `end_bit` counts from the packet's start and stays 0 if no
// codebook was accepted. For one codebook from five_entries it is 64 + 64 + 11 + 4 = 143.
struct Reference {
  bool accepted = false;
  std::uint32_t count = 0;
  std::uint64_t end_bit = 0;
};
// What libvorbis makes of the codebooks.
Reference libvorbis_reads(const Bytes& packet) {
  oggpack_buffer bits;
  oggpack_readinit(&bits, const_cast<std::uint8_t*>(packet.data()), static_cast<int>(packet.size()));
  // Skips the type byte and "vorbis", 7 bytes, to reach the codebook count.
  oggpack_adv(&bits, 56);
  // oggpack_read gives -1 past the end of the packet, so a missing count becomes 0 here, a value
  // that no stored count can produce.
  const long declared = oggpack_read(&bits, 8) + 1;
  Reference reference;
  if (declared == 0) return reference;
  for (long i = 0; i < declared; ++i) {
    static_codebook* book = vorbis_staticbook_unpack(&bits);
    if (book == nullptr) return reference;
    vorbis_staticbook_destroy(book);
    ++reference.count;
    reference.end_bit = static_cast<std::uint64_t>(oggpack_bits(&bits));
  }
  reference.accepted = true;
  return reference;
}

// A setup header of one codebook in the ordered form: its dimensions,
// entries, first length and runs, then `rest` (its lookup).
Bytes ordered_codebook(unsigned long dimensions, unsigned long entries, unsigned long first_length,
                       const std::vector<std::pair<unsigned long, int>>& runs, const Writer& rest = no_lookup,
                       unsigned long sync = kSync) {
  // setup_packet runs the writer before it returns, so capturing the parameters by reference is
  // enough.
  return setup_packet(1, [&](oggpack_buffer& b) {
    head(b, dimensions, entries, sync);
    ordered(b, first_length, runs);
    rest(b);
  });
}
// A setup header of one codebook in the unordered form: after its sparse
// flag, what `lengths` writes.
Bytes unordered_codebook(unsigned long entries, bool sparse, const Writer& lengths) {
  // `lengths` must write the lookup type as well, unless the case means the packet to end early.
  return setup_packet(1, [&](oggpack_buffer& b) {
    head(b, 1, entries);
    oggpack_write(&b, 0, 1);
    oggpack_write(&b, sparse, 1);
    lengths(b);
  });
}

TEST(VorbisCodebooks, AcceptedExactlyWhenLibvorbisAcceptsThem) {
  struct Case {
    std::string name;
    bool accepted;
    Bytes packet;
  };
  // The returned writer runs after this call has ended, so it must hold copies of `type` and
  // `values`.
  const auto lookup_of = [](unsigned long type, unsigned long values) {
    return [=](oggpack_buffer& b) { lookup(b, type, values); };
  };
  // libvorbis refuses a codebook when the bit widths of its dimensions and entries add up to more
  // than 24. The large cases sit on that limit: 0 + 24 and 2 + 22 pass, 1 + 24 does not. An
  // implicit lookup has as many values as the largest whole number whose power to the dimensions
  // fits the entries, so 9 entries of 2 dimensions need 3. An explicit one has entries times
  // dimensions, 3 * 2 = 6.
  const Case cases[] = {
      {"ordered", true, setup_packet(1, five_entries)},
      {"2^24 - 1 entries of no dimensions", true, ordered_codebook(0, (1ul << 24) - 1, 24, {{(1ul << 24) - 1, 24}})},
      {"2^22 - 1 entries of two dimensions", true, ordered_codebook(2, (1ul << 22) - 1, 22, {{(1ul << 22) - 1, 22}})},
      {"2^23 entries of one dimension", false, ordered_codebook(1, 1ul << 23, 23, {{1ul << 23, 24}})},
      {"another sync pattern", false, ordered_codebook(1, 5, 2, {{3, 3}, {2, 2}}, no_lookup, 0x564343)},
      {"a run beyond the entries", false, ordered_codebook(1, 4, 2, {{5, 3}})},
      {"a run longer than its length has codewords", false, ordered_codebook(1, 4, 1, {{3, 3}, {1, 1}})},
      {"lengths past 32", false, ordered_codebook(1, 2, 32, {{1, 2}, {1, 1}})},
      {"up to 32, with an empty run", true, ordered_codebook(1, 2, 31, {{0, 2}, {2, 2}})},
      {"no entries", true, ordered_codebook(1, 0, 1, {})},
      {"unordered", true,
       unordered_codebook(3, false,
                          [](auto& b) {
                            for (const unsigned long length : {1ul, 2ul, 2ul}) oggpack_write(&b, length - 1, 5);
                            no_lookup(b);
                          })},
      {"unordered, its lengths cut short", false, unordered_codebook(1000, false, [](auto&) {})},
      {"sparse", true,
       unordered_codebook(4, true,
                          [](auto& b) {
                            // Only a used entry is followed by a length. The two used ones have
                            // length 1 and fill the code between them.
                            for (const bool used : {true, false, true, false}) {
                              oggpack_write(&b, used, 1);
                              if (used) oggpack_write(&b, 0, 5);
                            }
                            no_lookup(b);
                          })},
      {"sparse, the last length cut short", false,
       unordered_codebook(8, true,
                          [](auto& b) {
                            for (int i = 0; i < 7; ++i) {
                              oggpack_write(&b, 1, 1);
                              oggpack_write(&b, 2, 5);
                            }
                            // This flag ends at bit 173 and the packet is padded to 176, so the 3
                            // bits left cannot hold the 5-bit length.
                            oggpack_write(&b, 1, 1);
                          })},
      {"sparse, its flags beyond the packet", false, unordered_codebook(1 << 20, true, [](auto&) {})},
      {"implicit lookup", true, ordered_codebook(2, 9, 3, {{7, 4}, {2, 2}}, lookup_of(1, 3))},
      {"implicit lookup, its values cut short", false, ordered_codebook(2, 9, 3, {{7, 4}, {2, 2}}, lookup_of(1, 2))},
      {"implicit lookup of no dimensions: no values", true,
       ordered_codebook(0, 9, 3, {{7, 4}, {2, 2}}, lookup_of(1, 0))},
      {"explicit lookup", true, ordered_codebook(2, 3, 1, {{1, 2}, {2, 2}}, lookup_of(2, 6))},
      {"lookup type 3", false, ordered_codebook(1, 5, 2, {{3, 3}, {2, 2}}, [](auto& b) { oggpack_write(&b, 3, 4); })},
      {"the second of two refused", false,
       setup_packet(2,
                    [](auto& b) {
                      five_entries(b);
                      // A sync of 0 makes the second codebook fail at its start, so both readers
                      // must report one codebook and the bit where that one ended.
                      head(b, 1, 5, 0);
                    })},
      {"no codebook count", false, Bytes{5, 'v', 'o', 'r', 'b', 'i', 's'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Reference reference = libvorbis_reads(c.packet);
    // Checks the table's own expectation against libvorbis first, so that the scan is then
    // compared with what the library really does, refused packets included.
    ASSERT_EQ(reference.accepted, c.accepted);
    const VorbisCodebooks read = read_vorbis_codebooks(c.packet);
    EXPECT_EQ(read.accepted, reference.accepted);
    EXPECT_EQ(read.count, reference.count);
    EXPECT_EQ(read.end_bit, reference.end_bit);
  }
}

// A complete code of n entries (n >= 2): 2^L - n codewords of length L - 1
// and the rest of length L.
std::vector<std::uint8_t> complete_lengths(std::uint32_t n) {
  // For n = 5 the longer length is 3: 8 - 5 = 3 codewords get 2 bits and the other two get 3. For
  // n = 2^20 - 1 a single codeword gets 19 bits and the rest 20.
  const auto length = static_cast<std::uint8_t>(std::bit_width(n - 1));
  std::vector<std::uint8_t> lengths(n, length);
  std::fill_n(lengths.begin(), (std::uint32_t{1} << length) - n, static_cast<std::uint8_t>(length - 1));
  return lengths;
}

// One setup header, with the builder's small codebook first, which its
// residue reads, and then `codebook`.
Bytes ogg_with(const sablewren::testing::CodebookFields& codebook) {
  sablewren::testing::SetupBuilder setup;
  // Appending leaves the builder's own codebook at its index, which the residue refers to.
  setup.codebooks.push_back(codebook);
  return sablewren::testing::ogg_of_setup(setup.build());
}

std::uint64_t heap_in_use() {
  // glibc serves large blocks by mmap and counts them in hblkhd, not in uordblks, so big tables
  // would be missed without the sum. The figures are for the whole process, which is why callers
  // take differences.
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// What libvorbis holds after reading the headers and after building the
// decode tables (decoding with the stack that the scan asks for), against
// the scan's figure for the codebooks. Besides them vorbisfile holds its
// copies of the pages and packets it reads and its decoding state (the
// sound's estimate counts those apart).
TEST(VorbisCodebooks, TheHeapCoversWhatLibvorbisHolds) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "A sanitizer's allocator tells glibc's malloc statistics nothing";
#endif
  constexpr std::uint32_t kEntries = (1u << 20) - 1;
  std::vector<std::uint8_t> sparse(kEntries, 0);
  // 1024 codewords of 10 bits make a complete code; the entries left at length 0 are unused.
  std::fill_n(sparse.begin(), 1024, 10);
  struct Case {
    std::string name;
    Bytes file;
  };
  const Case cases[] = {
      {"4 ordered codebooks", sablewren::testing::ogg_with_codebooks(4, kEntries, 1)},
      {"a sparse codebook", ogg_with({.dimensions = 1, .lengths = sparse, .lookup_type = 0})},
      {"values of 8 dimensions", ogg_with({.dimensions = 8, .lengths = complete_lengths(kEntries), .lookup_type = 1})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VorbisDecodingCost cost = vorbis_decoding_cost(c.file);
    ASSERT_TRUE(cost.read_whole);
    std::uint64_t held = 0;
    // An ASSERT that fails inside the lambda leaves only the lambda. The checks below it still
    // run, with `held` as far as it got.
    ASSERT_TRUE(run_on_stack_of(cost.stack_bytes, [&] {
      const std::uint64_t before = heap_in_use();
      auto source = VorbisFileSource::open(c.file);
      ASSERT_TRUE(source.has_value());
      held = heap_in_use() - before;
      (*source)->next_mono_frame();
      ASSERT_TRUE((*source)->exhausted());
      ASSERT_FALSE((*source)->error().has_value());
      // The first frame makes libvorbis build its decode tables, so the heap is measured again
      // while the source is still open, and the larger of the two figures counts.
      held = std::max(held, heap_in_use() - before);
    }));
    // Allows two copies of the file and 256 KiB for what the scan's figure leaves out.
    const std::uint64_t besides = 2 * c.file.size() + (std::uint64_t{256} << 10);
    EXPECT_GE(cost.heap_bytes + besides, held);
    // Keeps the figure from being uselessly high: with 40 MB held, it may be 60 MB at most.
    EXPECT_LE(cost.heap_bytes, held + held / 2);
  }
}

// An Ogg page of `serial` holding `packet` alone.
Bytes page_of(std::uint32_t serial, Bytes packet, bool begins) {
  // The packet is taken by value because ogg_packet wants a pointer to mutable bytes. A single
  // flush gives a single page of at most 255 segments, so the packet must stay below 255 * 255 =
  // 65025 bytes.
  ogg_stream_state stream;
  ogg_stream_init(&stream, static_cast<int>(serial));
  ogg_packet op{.packet = packet.data(),
                .bytes = static_cast<long>(packet.size()),
                .b_o_s = begins ? 1 : 0,
                .e_o_s = 0,
                .granulepos = 0,
                .packetno = 0};
  ogg_stream_packetin(&stream, &op);
  ogg_page page;
  ogg_stream_flush(&stream, &page);
  // The page points into memory owned by the stream, so its bytes must be copied before
  // ogg_stream_clear.
  Bytes out(page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
  ogg_stream_clear(&stream);
  return out;
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The length of the file's first page.
std::size_t first_page_size(const Bytes& ogg) {
  // Byte 26 of a page holds its number of segments, and the table of their lengths follows the
  // 27-byte header. A page with one segment of 30 bytes is 27 + 1 + 30 = 58 bytes long. The input
  // must begin with a whole page.
  std::size_t size = 27 + ogg[26];
  for (std::size_t i = 0; i < ogg[26]; ++i) size += ogg[27 + i];
  return size;
}

TEST(VorbisSetupScan, ReadsEveryLinkAsVorbisfileDoes) {
  // The serial differs from that of `large`, so the two stay distinct streams when they are
  // chained.
  const Bytes sound = testing::encode_with_oggenc({.channels = 1, .seconds = 0.5}, "-q 3 --serial 7");
  // A codebook of 2^20 - 1 entries in a stream of serial 1.
  const Bytes large = sablewren::testing::ogg_with_codebooks(1, (1u << 20) - 1);
  const VorbisDecodingCost of_sound = vorbis_decoding_cost(sound);
  const VorbisDecodingCost of_large = vorbis_decoding_cost(large);
  ASSERT_TRUE(of_sound.read_whole);
  ASSERT_TRUE(of_large.read_whole);
  EXPECT_LT(of_sound.heap_bytes, std::uint64_t{1} << 20);
  EXPECT_LT(of_sound.stack_bytes, kVorbisDecodingStackBase + (std::size_t{1} << 20));
  // 12 bytes for each entry: 12 * 1048575 = 12582900 above the base.
  EXPECT_EQ(of_large.stack_bytes, kVorbisDecodingStackBase + 12 * ((std::size_t{1} << 20) - 1));

  const std::size_t id_page = first_page_size(large);
  const Bytes large_headers(large.begin() + static_cast<std::ptrdiff_t>(id_page), large.end());
  Bytes damaged = large_headers;
  // The page checksum covers this byte, so one flipped bit is enough for the page to be dropped.
  damaged[30] ^= 1;
  const Bytes other_stream = page_of(99, testing::bytes_of("not Vorbis"), true);
  struct Case {
    std::string name;
    Bytes file;
    bool read_whole;
    std::uint64_t heap_bytes;
  };
  // Equality with the figure of `large` alone shows that the links' costs are not added up: the
  // largest counts, in whichever order they come. A file that breaks off keeps the heap figure of
  // the links read before.
  const Case cases[] = {
      {"chained, the larger second", joined({sound, large}), true, of_large.heap_bytes},
      {"chained, the larger first", joined({large, sound}), true, of_large.heap_bytes},
      {"a damaged copy of a header page skipped",
       joined({Bytes(large.begin(), large.begin() + static_cast<std::ptrdiff_t>(id_page)), damaged, large_headers}),
       true, of_large.heap_bytes},
      {"another stream's first page before", joined({other_stream, large}), true, of_large.heap_bytes},
      {"a second link without its setup header",
       joined({large, Bytes(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(first_page_size(sound)))}),
       false, of_large.heap_bytes},
      {"no first page of a stream", large_headers, false, 0},
      {"not Ogg", testing::bytes_of("not a sound"), false, 0},
      {"nothing", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const VorbisDecodingCost cost = vorbis_decoding_cost(c.file);
    EXPECT_EQ(cost.read_whole, c.read_whole);
    EXPECT_EQ(cost.heap_bytes, c.heap_bytes);
    // Without a whole reading the stack need is unknown, so the scan must ask for the largest.
    EXPECT_EQ(cost.stack_bytes, c.read_whole ? of_large.stack_bytes : kLargestVorbisDecodingStack);
  }
}

// A setup header whose second codebook libvorbis refuses: it read the
// first one's lengths, and builds no decode tables.
TEST(VorbisSetupScan, ACodebookLibvorbisRefusesEndsTheScan) {
  const Bytes refused = sablewren::testing::ogg_of_setup(setup_packet(2, [](auto& b) {
    head(b, 0, (1ul << 24) - 1);
    ordered(b, 24, {{(1ul << 24) - 1, 24}});
    no_lookup(b);
    // The head alone is enough for the refusal, 1 + 24 bits being over the limit of 24, so no
    // lengths follow.
    head(b, 1, 1ul << 23);
  }));
  const VorbisDecodingCost cost = vorbis_decoding_cost(refused);
  EXPECT_FALSE(cost.read_whole);
  // The first codebook's lengths take at least a byte for each entry, 16777215 in all. Decode
  // tables on top would push the figure past the upper bound of 2^25.
  EXPECT_GE(cost.heap_bytes, (std::uint64_t{1} << 24) - 1);
  EXPECT_LT(cost.heap_bytes, std::uint64_t{1} << 25);
  EXPECT_EQ(cost.stack_bytes, kLargestVorbisDecodingStack);
}

}  // namespace
}  // namespace marrowkit::audio
