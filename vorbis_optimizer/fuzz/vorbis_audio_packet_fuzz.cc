// The two walks over Vorbis audio packets (the counting analysis and the
// rewrite) on any packets, under a setup header of the input. The first
// byte is the channel count (1 to 8); then come chunks, each two bytes of
// length (little-endian) and its bytes: the setup header after its first
// seven bytes, then the audio packets. Properties: a header that parses is
// rewritten into one that parses again; each packet the analysis walks is
// kept or discarded by the rewrite as the analysis said, with the same
// block size; and a kept rewritten packet, walked under the rewritten
// header, is kept again with that block size (unless it ended early and
// its padding holds a whole field).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "vorbis_optimizer/src/vorbis/audio_packet.h"
#include "vorbis_optimizer/src/vorbis/setup_header_parse.h"
#include "vorbis_optimizer/src/vorbis/setup_header_rewrite.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using marrowkit::fuzz::check;

std::vector<Bytes> chunks(std::span<const std::uint8_t> data) {
  std::vector<Bytes> result;
  while (data.size() >= 2) {
    const std::size_t length = std::min<std::size_t>(data[0] | std::size_t{data[1]} << 8, data.size() - 2);
    result.emplace_back(data.begin() + 2, data.begin() + 2 + static_cast<std::ptrdiff_t>(length));
    data = data.subspan(2 + length);
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  sablewren::VorbisIdentification identification;
  identification.audio_channels = static_cast<std::uint8_t>(1 + data[0] % 8);
  identification.sampling_frequency = 44100;
  identification.short_block_size = 256;
  identification.long_block_size = 2048;
  std::vector<Bytes> parts = chunks({data + 1, size - 1});
  if (parts.empty()) return 0;
  Bytes setup_packet = {5, 'v', 'o', 'r', 'b', 'i', 's'};
  setup_packet.insert(setup_packet.end(), parts[0].begin(), parts[0].end());
  auto setup = sablewren::parse_setup_header(setup_packet, identification);
  if (!setup) return 0;
  sablewren::AudioPacketScratch scratch;
  std::vector<sablewren::AudioPacketVerdict> verdicts;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto verdict = sablewren::analyze_audio_packet(parts[i], identification, *setup, scratch);
    if (!verdict) {
      check(!verdict.error().text().empty(), "an error says what is wrong");
      return 0;
    }
    verdicts.push_back(*verdict);
  }
  Bytes rewritten_setup;
  auto optimized = sablewren::rewrite_setup_header(std::move(*setup), rewritten_setup);
  auto reparsed = sablewren::parse_setup_header(rewritten_setup, identification);
  check(reparsed.has_value(), "the rewritten header parses");
  Bytes out;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto verdict = sablewren::rewrite_audio_packet(parts[i], identification, optimized, scratch, out);
    check(verdict.has_value() && *verdict == verdicts[i - 1], "the rewrite keeps what the analysis kept");
    if (!*verdict || scratch.padding_holds_field) continue;
    const auto again = sablewren::analyze_audio_packet(out, identification, *reparsed, scratch);
    check(again.has_value() && *again == *verdict, "a rewritten packet walks as its input did");
  }
  return 0;
}
