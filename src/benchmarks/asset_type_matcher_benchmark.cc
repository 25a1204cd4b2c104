// Classifying 10,000 pack paths: the asset-type glob set (one automaton
// pass per path) against matching each asset type's pattern on its own.
#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <memory>
#include <string>
#include <vector>

#include "src/glob/glob.h"
#include "src/pack_file/asset_type_matcher.h"

namespace marrowkit {
namespace {

// Cycles through eight shapes and puts the running index in place of '%', so all paths differ:
// index 0 gives stone_0.png and index 9 gives sword_9.json. Each shape occurs 1250 times.
std::vector<std::string> pack_paths() {
  const char* const shapes[] = {
      "assets/minecraft/textures/block/stone_%.png",
      "assets/minecraft/models/item/sword_%.json",
      "assets/minecraft/sounds/ambient/cave/cave%.ogg",
      "assets/minecraft/optifine/ctm/glass/%.png.mcmeta",
      "assets/minecraft/lang/lang_%.lang",
      "data/pack/functions/tick/f%.mcfunction",
      "assets/minecraft/textures/entity/banner/b%.png",
      "docs/readme_%.txt",
  };
  std::vector<std::string> paths;
  for (std::size_t i = 0; paths.size() < 10'000; ++i) {
    std::string path = shapes[i % std::size(shapes)];
    // Every shape needs a '%': without one, find returns npos and replace throws.
    path.replace(path.find('%'), 1, std::to_string(i));
    paths.push_back(std::move(path));
  }
  return paths;
}

// Both benchmarks take their asset types from here, so they compare the same patterns.
AssetTypeMask all_but_custom() {
  AssetTypeMask mask = AssetTypeMask::full();
  mask.remove(AssetType::kCustom);
  return mask;
}

void BM_GlobSet(benchmark::State& state) {
  const std::vector<std::string> paths = pack_paths();
  // Built before the loop, so constructing the matcher is not timed.
  const AssetTypeMatcher matcher(all_but_custom());
  for (auto _ : state) {
    for (const std::string& path : paths) benchmark::DoNotOptimize(matcher.matching_asset_types(path));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_GlobSet);

void BM_OnePatternAtATime(benchmark::State& state) {
  const std::vector<std::string> paths = pack_paths();
  RE2::Options options;
  // Lets '.' match a newline as well, which RE2 does not do by default.
  options.set_dot_nl(true);
  std::vector<std::unique_ptr<RE2>> regexes;
  for (AssetType type : all_but_custom().members()) {
    regexes.push_back(std::make_unique<RE2>(Glob::parse(asset_type_glob(type))->regex(), options));
  }
  for (auto _ : state) {
    for (const std::string& path : paths) {
      std::vector<std::size_t> found;
      for (std::size_t i = 0; i < regexes.size(); ++i) {
        // Does not stop at the first hit, since the result is the full list of matching patterns.
        if (RE2::FullMatch(path, *regexes[i])) found.push_back(i);
      }
      benchmark::DoNotOptimize(found);
    }
  }
  // Counts paths, not pattern tests, so the items per second of both benchmarks can be compared
  // directly.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}
BENCHMARK(BM_OnePatternAtATime);

}  // namespace
}  // namespace marrowkit

BENCHMARK_MAIN();
