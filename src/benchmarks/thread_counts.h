// The thread counts that the scaling benchmarks run with: powers of two
// below the core count, then the core count.
#ifndef MARROWKIT_SRC_BENCHMARKS_THREAD_COUNTS_H_
#define MARROWKIT_SRC_BENCHMARKS_THREAD_COUNTS_H_

#include <benchmark/benchmark.h>

#include <algorithm>
#include <thread>

namespace marrowkit {

inline void thread_counts(benchmark::internal::Benchmark* benchmark) {
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  for (int threads = 1; threads < cores; threads *= 2) benchmark->Arg(threads);
  benchmark->Arg(cores);
}

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_BENCHMARKS_THREAD_COUNTS_H_
