// PressleZip::add_file throughput with 1 to N worker threads, on many small
// entries (default iterations) and on a few large ones (base iterations 1,
// so a 1 MiB entry gets 6). Compression runs outside the writer's lock, so
// the time should fall nearly in proportion to the workers up to the
// number of entries or cores. PressleZip::finish on an archive of 256 MiB
// of stored entries, kept in memory or spilled to a temporary file, written
// to a file of a temporary folder.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "src/benchmarks/thread_counts.h"
#include "src/pressle_zip/pressle_zip.h"
#include "src/util/shared_bytes.h"
#include "testing/chunk_list.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

// Model-like JSON text: compressible as real pack files are.
std::vector<std::uint8_t> json_text(std::size_t size, unsigned seed) {
  static const char* const kKeys[] = {"parent", "textures", "elements", "from",     "to",
                                      "faces",  "uv",       "texture",  "rotation", "cullface"};
  std::mt19937 random(seed);
  std::string text = "{";
  while (text.size() < size) {
    text.append("\"").append(kKeys[random() % std::size(kKeys)]).append("\":[");
    text.append(std::to_string(random() % 64)).append(",").append(std::to_string(random() % 16)).append("],");
    if (random() % 7 == 0) text += "\n  ";
  }
  text.resize(size);
  return {text.begin(), text.end()};
}

void run_add_file(benchmark::State& state, const std::vector<SharedBytes>& entries, std::uint8_t iterations) {
  const auto threads = static_cast<int>(state.range(0));
  std::uint64_t bytes = 0;
  for (const auto& entry : entries) bytes += entry.size();
  for (auto _ : state) {
    auto zip =
        std::move(*PressleZip::create({.spool_buffers_size = std::uint64_t{1} << 30, .zopfli_iterations = iterations}));
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (std::size_t i; (i = next.fetch_add(1)) < entries.size();) {
          testing::ChunkList stream({entries[i].span()});
          if (!zip->add_file("entry/" + std::to_string(i), stream, false, entries[i].size())) std::abort();
        }
      });
    }
    for (auto& worker : workers) worker.join();
  }
  const auto runs = static_cast<std::uint64_t>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(runs * bytes));
  state.SetItemsProcessed(static_cast<std::int64_t>(runs * entries.size()));
}

void BM_AddFileManySmall(benchmark::State& state) {
  static const auto entries = [] {
    std::vector<SharedBytes> list;
    for (unsigned i = 0; i < 96; ++i) list.emplace_back(json_text(1024 + 1024 * (i % 7), i));
    return list;
  }();
  run_add_file(state, entries, 20);
}

void BM_AddFileFewLarge(benchmark::State& state) {
  static const auto entries = [] {
    std::vector<SharedBytes> list;
    for (unsigned i = 0; i < 8; ++i) list.emplace_back(json_text(1 << 20, 100 + i));
    return list;
  }();
  run_add_file(state, entries, 1);
}

// Argument: 1 when the archive stays in memory, 0 when it spills.
void BM_Finish(benchmark::State& state) {
  constexpr std::size_t kEntries = 64;
  constexpr std::size_t kEntrySize = std::size_t{4} << 20;
  static const std::vector<std::uint8_t> entry = [] {
    std::vector<std::uint8_t> bytes(kEntrySize);
    std::mt19937 random(7);
    for (auto& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
  }();
  const bool in_memory = state.range(0) == 1;
  testing::TempDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    auto zip = std::move(*PressleZip::create(
        {.spool_buffers_size = in_memory ? std::uint64_t{1} << 30 : std::uint64_t{1} << 20, .zopfli_iterations = 0}));
    for (std::size_t i = 0; i < kEntries; ++i) {
      testing::ChunkList stream({std::span(entry)});
      if (!zip->add_file("entry/" + std::to_string(i), stream, true, entry.size())) std::abort();
    }
    state.ResumeTiming();
    if (!zip->finish(dir.path() / "out.zip")) std::abort();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(kEntries * kEntrySize));
}

BENCHMARK(BM_AddFileManySmall)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_AddFileFewLarge)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Finish)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
}  // namespace marrowkit

BENCHMARK_MAIN();
