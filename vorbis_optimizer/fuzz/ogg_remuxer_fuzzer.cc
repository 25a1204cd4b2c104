// Fuzz target of the Ogg page reader and the remuxer: the input is an Ogg
// file. The reader must end cleanly or with an error, and an optimized
// output must optimize again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "vorbis_optimizer/sablewren.h"
#include "vorbis_optimizer/src/ogg/page_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  sablewren::OggPacketReader reader(input);
  for (int i = 0; i < 100000; ++i) {
    const auto packet = reader.next();
    if (!packet || !*packet) break;
  }
  const bool obfuscate = size % 2 == 1;
  const auto output = sablewren::optimize_ogg_vorbis(input, obfuscate);
  if (output && !obfuscate && !sablewren::optimize_ogg_vorbis(*output, false)) std::abort();
  return 0;
}
