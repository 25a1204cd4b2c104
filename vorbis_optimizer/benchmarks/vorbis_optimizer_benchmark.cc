// Throughput of Sablewren over real Ogg Vorbis files: the folder named by
// MARROWKIT_SOUND_CORPUS (every *.ogg and *.oga below it), or, without it,
// a few seconds of sound encoded by oggenc. Bytes per second count the
// input files. BM_OptimizeOggVorbis is the whole call (both passes over the
// pages, the packets and the new pages); BM_OptimizePackets the Vorbis
// optimizer alone, over packets read beforehand; BM_WriteOggPages the page
// writer alone, over the same packets as the remuxer hands them over (the
// identification header alone on its page, the other two on the next, the
// last packet ending the stream). BM_WideStreamPackets runs
// the optimizer over a made-up stream whose packets of 67 bytes span a
// million residue partitions (255 channels, blocks of 8192, partitions of
// one value): time per packet.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "testing/corpus_files.h"
#include "testing/files.h"
#include "testing/sounds.h"
#include "vorbis_optimizer/sablewren.h"
#include "vorbis_optimizer/src/bitstream/bit_writer.h"
#include "vorbis_optimizer/src/ogg/page_writer.h"
#include "vorbis_optimizer/tests/setup_builder.h"
#include "vorbis_optimizer/tests/vorbis_reference.h"

namespace sablewren {
namespace {

std::vector<std::vector<std::uint8_t>> corpus() {
  std::vector<std::vector<std::uint8_t>> files;
  if (const auto root = marrowkit::testing::corpus_root("MARROWKIT_SOUND_CORPUS")) {
    for (const std::filesystem::path& path : marrowkit::testing::corpus_files(*root, {".ogg", ".oga"})) {
      files.push_back(marrowkit::testing::read_file(path));
    }
  }
  if (files.empty()) files.push_back(marrowkit::testing::encode_with_oggenc({2, 44100, 5.0, 0.2, 1}, "-q 4"));
  return files;
}

// The packets of every stream of the corpus, and the corpus's size.
struct CorpusPackets {
  std::vector<std::vector<testing::Packet>> streams;
  std::int64_t bytes = 0;
};

CorpusPackets corpus_packets() {
  CorpusPackets corpus_packets;
  for (const auto& file : corpus()) {
    corpus_packets.bytes += static_cast<std::int64_t>(file.size());
    for (auto& stream : testing::read_ogg_packets(file)) corpus_packets.streams.push_back(std::move(stream.packets));
  }
  return corpus_packets;
}

void BM_OptimizePackets(benchmark::State& state) {
  const auto [streams, bytes] = corpus_packets();
  for (auto _ : state) {
    for (const auto& packets : streams) benchmark::DoNotOptimize(testing::optimize_packets(packets));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_OptimizePackets)->Unit(benchmark::kMillisecond);

void BM_OptimizeOggVorbis(benchmark::State& state) {
  const auto files = corpus();
  std::int64_t bytes = 0;
  for (const auto& file : files) bytes += static_cast<std::int64_t>(file.size());
  for (auto _ : state) {
    for (const auto& file : files) benchmark::DoNotOptimize(optimize_ogg_vorbis(file, false));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_OptimizeOggVorbis)->Unit(benchmark::kMillisecond);

void BM_WriteOggPages(benchmark::State& state) {
  const auto [streams, bytes] = corpus_packets();
  std::vector<std::uint8_t> output;
  for (auto _ : state) {
    output.clear();
    OggPageWriter writer(output);
    for (std::uint32_t serial = 0; serial < streams.size(); ++serial) {
      const auto& packets = streams[serial];
      for (std::size_t index = 0; index < packets.size(); ++index) {
        const PageEnd end = index + 1 == packets.size() ? PageEnd::kStream
                            : index == 0 || index == 2  ? PageEnd::kPage
                                                        : PageEnd::kNone;
        writer.write_packet(serial, packets[index], static_cast<std::int64_t>(index), end);
      }
    }
    benchmark::DoNotOptimize(output.data());
  }
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_WriteOggPages)->Unit(benchmark::kMillisecond);

void BM_WideStreamPackets(benchmark::State& state) {
  constexpr std::uint32_t kChannels = 255;
  testing::SetupBuilder setup;
  // One class from a classbook of 4096 dimensions, which reads nothing.
  setup.codebooks = {testing::CodebookFields{1, {1, 1}, 1}, testing::CodebookFields{4096, {1, 1}, 0}};
  setup.residues = testing::residue_of_single_values(2, kChannels * 4096, 1, std::nullopt);
  setup.modes = testing::long_block_mode;
  const std::vector<std::uint8_t> comment = {3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1};
  std::vector<testing::Packet> packets = {testing::identification_packet(kChannels, 6, 13), comment, setup.build()};
  // Channel 0 with energy, then the 255 partition words.
  const auto audio = testing::bits([](BitWriter& w) {
    w.write(0b1000, 4);
    w.write(0, 16);
    for (std::uint32_t channel = 1; channel < kChannels; ++channel) w.write(0, 1);
    for (std::uint32_t word = 0; word < kChannels; ++word) w.write(1, 1);
  });
  const std::int64_t count = state.range(0);
  packets.insert(packets.end(), static_cast<std::size_t>(count), audio);
  for (auto _ : state) benchmark::DoNotOptimize(testing::optimize_packets(packets));
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WideStreamPackets)->Arg(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sablewren

BENCHMARK_MAIN();
