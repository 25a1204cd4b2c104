// Minify throughput on one thread: read (strict, and through the comment
// stripper) and write compact, over every *.json and *.mcmeta file below
// MARROWKIT_JSON_CORPUS, or over a generated block model when it is unset.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"
#include "testing/corpus_files.h"
#include "testing/files.h"

namespace marrowkit {
namespace {

std::vector<std::vector<std::uint8_t>> load_corpus() {
  std::vector<std::vector<std::uint8_t>> files;
  // When the variable names a corpus, only its files are measured. The generated model is never
  // mixed in.
  if (const auto root = testing::corpus_root("MARROWKIT_JSON_CORPUS")) {
    for (const std::filesystem::path& path : testing::corpus_files(*root, {".json", ".mcmeta"})) {
      files.push_back(testing::read_file(path));
    }
    return files;
  }
  // The model has 2000 elements. The third "from" number is i % 16, so it cycles through 0 to 15,
  // and the text mixes integers, fractions and indentation for the writer to shorten.
  std::string model = "{\n  \"parent\": \"block/block\",\n  \"elements\": [\n";
  for (int i = 0; i < 2000; ++i) {
    model +=
        "    {\"from\": [0, 0.5, " + std::to_string(i % 16) +
        "], \"to\": [16, 15.75, 16],\n"
        "     \"faces\": {\"north\": {\"uv\": [0, 0, 16, 16], \"texture\": \"#side\", \"cullface\": \"north\"}}},\n";
  }
  // Each generated element ends in a comma. The empty object takes the place after the last one,
  // because strict JSON allows no trailing comma.
  model += "    {}\n  ]\n}\n";
  files.emplace_back(model.begin(), model.end());
  return files;
}

// The static is filled on the first call and kept, so both benchmarks read the same files from
// memory.
const std::vector<std::vector<std::uint8_t>>& corpus() {
  static const auto files = load_corpus();
  return files;
}

void minify(benchmark::State& state, JsonSyntax syntax) {
  corpus();  // loaded outside the timing
  std::size_t bytes = 0;
  std::vector<std::uint8_t> out;
  for (auto _ : state) {
    for (const auto& file : corpus()) {
      auto value = read_json_text(file, syntax);
      if (!value) {
        // A file that does not parse ends the whole benchmark. The return is needed because
        // SkipWithError does not leave the loop by itself.
        state.SkipWithError(value.error().text().c_str());
        return;
      }
      // Clearing keeps the capacity, so later files reuse the buffer instead of timing new
      // allocations.
      out.clear();
      write_json(*value, JsonStyle::kCompact, out);
      benchmark::DoNotOptimize(out.data());
      // Throughput counts the bytes read, not the shorter output.
      bytes += file.size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_MinifyStrict(benchmark::State& state) {
  minify(state, JsonSyntax::kStrict);
}
void BM_MinifyWithComments(benchmark::State& state) {
  minify(state, JsonSyntax::kWithComments);
}
BENCHMARK(BM_MinifyStrict)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MinifyWithComments)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marrowkit

BENCHMARK_MAIN();
