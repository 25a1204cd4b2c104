/*
 * Collects real input files for tests and benchmarks and runs work over them in parallel. The
 * folder comes from the environment, a recursive walk filters its entries through a predicate, and
 * the extension overload merely supplies such a predicate.
 */
#include "testing/corpus_files.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <thread>

namespace marrowkit::testing {

namespace fs = std::filesystem;

std::expected<fs::path, std::string> corpus_root(const std::string& variable) {
  const char* root = std::getenv(variable.c_str());
  if (root == nullptr || *root == '\0') return std::unexpected(variable + " is not set");
  return fs::path(root);
}

std::vector<fs::path> corpus_files(const fs::path& root, const std::function<bool(const fs::path&)>& keep,
                                   fs::directory_options options) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root, options)) {
    if (entry.is_regular_file() && keep(entry.path())) files.push_back(entry.path());
  }
  // Directory iteration has no specified order; sorting keeps indices and results the same from
  // run to run.
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<fs::path> corpus_files(const fs::path& root, std::initializer_list<std::string_view> extensions,
                                   fs::directory_options options) {
  return corpus_files(
      root,
      [extensions](const fs::path& path) {
        const std::string extension = path.extension().string();
        return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
      },
      options);
}

void parallel_for_each_index(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body) {
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // A thread that draws `count` or more stops. With count 3 and 2 threads, the draws 0, 1 and 2
    // run, and 3 and 4 end the workers. `body` must not throw: an exception leaving a thread
    // terminates the process.
    for (std::size_t i; (i = next.fetch_add(1)) < count;) body(i);
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < std::max(1u, threads); ++t) workers.emplace_back(work);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace marrowkit::testing
