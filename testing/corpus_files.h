// Corpus tests and benchmarks: the folder of real files an environment
// variable names, the files below it, and a loop over them on several
// threads.
//
//   const auto root = testing::corpus_root("MARROWKIT_TEXTURE_CORPUS");
//   if (!root) GTEST_SKIP() << root.error();
//   const std::vector<std::filesystem::path> files = testing::corpus_files(*root, {".png"});
//
// A folder that cannot be walked throws std::filesystem::filesystem_error,
// which GoogleTest reports as the test's failure.
#ifndef MARROWKIT_TESTING_CORPUS_FILES_H_
#define MARROWKIT_TESTING_CORPUS_FILES_H_

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace marrowkit::testing {

// The folder named by the environment variable `variable`, or, when the
// variable is unset or empty, "<variable> is not set".
std::expected<std::filesystem::path, std::string> corpus_root(const std::string& variable);

// The regular files at any depth below `root` (a link to a regular file
// counts as one) that `keep` accepts, sorted by path. `options` can follow
// links to directories.
std::vector<std::filesystem::path> corpus_files(const std::filesystem::path& root,
                                                const std::function<bool(const std::filesystem::path&)>& keep,
                                                std::filesystem::directory_options options = {});
// Those whose extension is one of `extensions` (".png"; case matters).
std::vector<std::filesystem::path> corpus_files(const std::filesystem::path& root,
                                                std::initializer_list<std::string_view> extensions,
                                                std::filesystem::directory_options options = {});

// Calls `body(i)` once for every i below `count`, on `threads` threads (at
// least one), each taking the next index when it is done with one; returns
// once every call has. `body` guards whatever the calls share.
void parallel_for_each_index(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& body);

}  // namespace marrowkit::testing

#endif  // MARROWKIT_TESTING_CORPUS_FILES_H_
