// Throughput of Sablewren over real Ogg Vorbis files: the folder named by
// MARROWKIT_SOUND_CORPUS (every *.ogg and *.oga below it), or, without it,
// a few seconds of sound encoded by oggenc. Bytes per second count the
// input files. BM_OptimizeOggVorbis is the whole call (both passes over the
// pages, the packets and the new pages); BM_OptimizePackets the Vorbis
// optimizer alone, over packets read beforehand.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "testing/corpus_files.h"
#include "testing/files.h"
#include "testing/sounds.h"
#include "vorbis_optimizer/sablewren.h"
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

void BM_OptimizePackets(benchmark::State& state) {
  std::vector<std::vector<testing::Packet>> streams;
  std::int64_t bytes = 0;
  for (const auto& file : corpus()) {
    bytes += static_cast<std::int64_t>(file.size());
    for (auto& stream : testing::read_ogg_packets(file)) streams.push_back(std::move(stream.packets));
  }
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

}  // namespace
}  // namespace sablewren

BENCHMARK_MAIN();
