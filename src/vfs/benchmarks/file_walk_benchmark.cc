// The walk of a pack of 70,000 small files (70 directories of 10 of 100),
// as the driver does it: every entry looked up and opened. `links` of the
// files are symbolic links instead, each to a file of a sibling directory
// ("../d3/f7"), which the walk follows only once it has found its target
// inside the pack.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "src/vfs/os_fs.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

constexpr int kTop = 70;
constexpr int kMiddle = 10;
constexpr int kFiles = 100;

// A pack with one file in `link_every` a link (0: none), made once per
// setting; removed when the program exits.
const std::filesystem::path& pack(int link_every) {
  static std::map<int, std::unique_ptr<testing::TempDir>> packs;
  auto& made = packs[link_every];
  if (!made) {
    made = std::make_unique<testing::TempDir>();
    for (int top = 0; top < kTop; ++top) {
      for (int middle = 0; middle < kMiddle; ++middle) {
        // Appending, not adding, strings: g++ 12 warns wrongly about the latter.
        const std::string directory =
            std::string("t").append(std::to_string(top)).append("/d").append(std::to_string(middle)).append("/");
        for (int file = 0; file < kFiles; ++file) {
          const std::string name = std::string(directory).append("f").append(std::to_string(file)).append(".json");
          if (link_every != 0 && file != 0 && file % link_every == 0) {
            const std::string target =
                std::string("../d").append(std::to_string((middle + 1) % kMiddle)).append("/f0.json");
            made->mkdir(directory);
            ::symlink(target.c_str(), (made->path() / name).c_str());
          } else {
            made->write(name, "{}");
          }
        }
      }
    }
  }
  return made->path();
}

void BM_WalkAndOpen(benchmark::State& state) {
  const std::filesystem::path& root = pack(static_cast<int>(state.range(0)));
  std::size_t files = 0;
  for (auto _ : state) {
    files = 0;
    FileIterator walk = OsFilesystem().file_iterator(root, true);
    while (auto item = walk.next()) {
      if (!item->has_value()) {
        state.SkipWithError(item->error().text().c_str());
        return;
      }
      if (auto opened = OsFilesystem().open_with_metadata(**item); !opened) {
        state.SkipWithError(opened.error().text().c_str());
        return;
      }
      ++files;
    }
  }
  state.counters["files"] = static_cast<double>(files);
  state.counters["files_per_s"] =
      benchmark::Counter(static_cast<double>(files), benchmark::Counter::kIsIterationInvariantRate);
}
// No links, one file in ten a link (f10, f20, ...), every file a link but
// the f0 files, their targets.
BENCHMARK(BM_WalkAndOpen)->ArgName("link_every")->Arg(0)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace marrowkit

BENCHMARK_MAIN();
