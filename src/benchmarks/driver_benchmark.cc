// A whole run of the driver over a pack of 3000 small files (2000 JSON
// models, 1000 font size tables passed through; entries compressed at the
// default Zopfli effort), with 1 to N worker threads. `busy_workers` is the
// process's CPU time divided by the wall time: it should stay close to the
// thread count, i.e. every worker kept busy, so that the wall time falls
// nearly in proportion to the workers.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "src/benchmarks/thread_counts.h"
#include "src/driver/run_driver.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

constexpr int kModels = 2000;
constexpr int kTables = 1000;

std::string model_text(unsigned seed) {
  std::mt19937 random(seed);
  std::string text = "{\n  \"parent\": \"block/cube\",\n  \"textures\": {\n";
  for (int i = 0; i < 6; ++i) {
    text += "    \"t" + std::to_string(i) + "\": \"block/b" + std::to_string(random() % 500) + "\",\n";
  }
  text += "    \"particle\": \"#t0\"\n  },\n  \"elements\": [\n";
  for (int i = 0; i < 4; ++i) {
    text += "    { \"from\": [ " + std::to_string(random() % 16) + ", 0, 0 ], \"to\": [ 16, " +
            std::to_string(random() % 16) + ", 16 ] },\n";
  }
  text += "    { \"from\": [ 0, 0, 0 ], \"to\": [ 16, 16, 16 ] }\n  ]\n}\n";
  return text;
}

// The pack, made once; removed with its directory when the program exits.
const std::filesystem::path& bench_pack() {
  static const testing::TempDir dir;
  static const std::filesystem::path root = [] {
    for (int i = 0; i < kModels; ++i) {
      dir.write("pack/assets/bench/models/block/m" + std::to_string(i) + ".json", model_text(static_cast<unsigned>(i)));
    }
    std::mt19937 random(7);
    for (int i = 0; i < kTables; ++i) {
      std::string table(1024, '\0');
      for (char& c : table) c = static_cast<char>(random() % 16);
      dir.write("pack/assets/bench/font/t" + std::to_string(i) + ".bin", table);
    }
    return dir.path() / "pack";
  }();
  return root;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void BM_RunPack(benchmark::State& state) {
  const std::filesystem::path& pack = bench_pack();
  double busy = 0;
  for (auto _ : state) {
    PressleOptions options;
    options.pack_directory = pack;
    options.global_options.validate_pack_metadata_file = false;
    options.global_options.automatic_minecraft_quirks_detection = false;
    options.global_options.automatic_asset_types_mask_detection = false;
    options.global_options.output_file_path = pack.parent_path() / "out.zip";
    options.global_options.threads = static_cast<std::uint64_t>(state.range(0));
    options.global_options.spooling_buffers_size = 256;
    const double cpu_before = cpu_seconds();
    const auto wall_before = std::chrono::steady_clock::now();
    auto result = run_driver(std::move(options), std::nullopt, ProcessPackServices::standard());
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_before;
    if (!result) state.SkipWithError(result.error().text().c_str());
    busy += (cpu_seconds() - cpu_before) / wall.count();
  }
  state.counters["busy_workers"] = busy / static_cast<double>(state.iterations());
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * (kModels + kTables));
}

BENCHMARK(BM_RunPack)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace marrowkit

BENCHMARK_MAIN();
