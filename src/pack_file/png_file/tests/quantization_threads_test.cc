// libimagequant parallelizes with OpenMP; every thread that quantizes runs
// it with one OpenMP thread, so that workers quantizing at once add no
// threads of their own. The test counts the threads of the process
// (/proc/self/task) while 15 threads quantize.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>
#include <vector>

#include "src/pack_file/png_file/color_quantization.h"
#include "src/pack_file/png_file/lazy_decoded_image.h"
#include "src/pack_file/png_file/tests/png_fixtures.h"

namespace marrowkit {
namespace {

std::size_t thread_count() {
  std::size_t count = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
    closedir(tasks);
  }
  return count;
}

TEST(ColorQuantization, WorkersQuantizingAtOnceStartNoThreadsOfTheirOwn) {
  constexpr int kWorkers = 15;
  const testing::Bytes png = testing::png_of_rgba(256, 256, testing::many_colors_rgba(256, 256));
  const std::size_t before = thread_count();

  std::atomic<int> started{0};
  std::atomic<int> finished{0};
  std::atomic<int> failures{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&] {
      ++started;
      // Quantize until every worker has started, and at least three times.
      for (int round = 0; round < 3 || started < kWorkers; ++round) {
        auto image = LazyDecodedImage::open(png);
        if (!image || !quantize_colors(*image, ColorQuantizationTarget::kAuto, 0.85f)) ++failures;
      }
      ++finished;
    });
  }
  std::size_t peak = 0;
  while (finished < kWorkers) {
    peak = std::max(peak, thread_count());
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (auto& worker : workers) worker.join();

  EXPECT_EQ(failures, 0);
  std::cout << "threads: " << before << " before, at most " << peak << " while " << kWorkers << " quantized\n";
  // Without the setting each worker's quantization starts a team of one
  // OpenMP thread a processor. Two to spare for a sanitizer's own threads,
  // which start with the first thread.
  EXPECT_GE(peak, before + 1);
  EXPECT_LE(peak, before + kWorkers + 2);
}

}  // namespace
}  // namespace marrowkit
