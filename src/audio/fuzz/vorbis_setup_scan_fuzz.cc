// The scan of libvorbis's cost before it decodes, on any bytes. Read after
// a setup header's start (type 5, "vorbis"), the input's codebooks are
// read as libvorbis's own codebook reader reads them: the same codebooks
// accepted, the same one refused, ending at the same bit. Read as an Ogg
// file, the scan ends, and its stack is one that a read whole gives or the
// largest one.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/audio/vorbis_codebook_cost.h"
#include "src/audio/vorbis_setup_scan.h"

// libvorbis exports its codebook reader, though no public header declares
// it.
extern "C" {
struct static_codebook;
static_codebook* vorbis_staticbook_unpack(oggpack_buffer* bits);
void vorbis_staticbook_destroy(static_codebook* book);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using marrowkit::fuzz::check;
  using namespace marrowkit::audio;
  std::vector<std::uint8_t> packet = {5, 'v', 'o', 'r', 'b', 'i', 's'};
  packet.insert(packet.end(), data, data + size);

  const VorbisCodebooks read = read_vorbis_codebooks(packet);
  oggpack_buffer bits;
  oggpack_readinit(&bits, packet.data(), static_cast<int>(packet.size()));
  oggpack_adv(&bits, 56);
  const long declared = oggpack_read(&bits, 8) + 1;
  std::uint32_t accepted = 0;
  std::uint64_t end_bit = 0;
  for (long i = 0; i < declared; ++i) {
    static_codebook* book = vorbis_staticbook_unpack(&bits);
    if (book == nullptr) break;
    vorbis_staticbook_destroy(book);
    ++accepted;
    end_bit = static_cast<std::uint64_t>(oggpack_bits(&bits));
  }
  check(read.count == accepted, "libvorbis accepts the codebooks that the scan accepts");
  check(read.accepted == (declared > 0 && accepted == declared), "libvorbis accepts the setup's codebooks alike");
  check(read.end_bit == end_bit, "the codebooks end where libvorbis's end");

  const VorbisDecodingCost cost = vorbis_decoding_cost({data, size});
  check(cost.read_whole ? cost.stack_bytes >= kVorbisDecodingStackBase && cost.stack_bytes < kLargestVorbisDecodingStack
                        : cost.stack_bytes == kLargestVorbisDecodingStack,
        "the stack is a codebook's, or the largest for a file not read whole");
  return 0;
}
