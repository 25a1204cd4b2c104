// The two header readers that run before a sound is decoded, on any bytes:
// read_wave_format (a WAVE file's format chunk) and
// declared_vorbis_channels (the channel counts of an Ogg file's Vorbis
// identification headers). Properties: both end on every input, and a
// prefix of the input never tells more than the whole: a format chunk
// found in a prefix is the one found in the whole input, and a prefix
// declares at most the channels that the whole input declares.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_support.h"
#include "src/audio/ogg_vorbis_channels.h"
#include "src/audio/wave_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using marrowkit::fuzz::check;
  const std::span<const std::uint8_t> input(data, size);
  // A prefix whose length the input's last byte picks.
  const std::size_t cut = size == 0 ? 0 : size * data[size - 1] / 255;
  const auto prefix = input.first(cut);

  const auto format = marrowkit::audio::read_wave_format(input);
  if (const auto prefix_format = marrowkit::audio::read_wave_format(prefix)) {
    check(format == prefix_format, "a prefix's format chunk is the whole file's");
  }
  const std::uint8_t channels = marrowkit::audio::declared_vorbis_channels(input);
  check(marrowkit::audio::declared_vorbis_channels(prefix) <= channels,
        "a prefix declares no more channels than the whole file");
  return 0;
}
