// optimize_ogg_vorbis over a folder of real Ogg Vorbis files, named by the
// environment variable MARROWKIT_SOUND_CORPUS (skipped without it): for
// every *.ogg and *.oga file below it, `oggdec -R` makes the same bytes of
// the input and of the output, `ogginfo` finds nothing to warn about in
// the output, and the output's pages are laid out as the remuxer promises.
// Prints the sizes against the input and against stripping the comments
// alone (vorbiscomment), and the speed of the optimization.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "testing/command.h"
#include "testing/corpus_files.h"
#include "testing/files.h"
#include "testing/temp_dir.h"
#include "vorbis_optimizer/sablewren.h"
#include "vorbis_optimizer/tests/ogg_layout.h"

namespace sablewren {
namespace {

using marrowkit::testing::read_file;
using marrowkit::testing::run_command;
using marrowkit::testing::shell_quote;

struct Sizes {
  std::size_t files = 0;
  std::uint64_t input = 0;
  std::uint64_t comments_stripped = 0;
  std::uint64_t output = 0;
};

std::string decoded(const std::filesystem::path& path) {
  const auto result = run_command("oggdec -Q -R -o - " + shell_quote(path.string()) + " 2>/dev/null");
  EXPECT_EQ(result.exit_status, 0) << path;
  return result.output;
}

TEST(OptimizeOggVorbisCorpus, OutputDecodesToTheSameBytesWithTheRightPages) {
  const auto root = marrowkit::testing::corpus_root("MARROWKIT_SOUND_CORPUS");
  if (!root) GTEST_SKIP() << root.error();
  marrowkit::testing::TempDir dir;
  const auto output_path = dir.path() / "out.ogg";
  const auto stripped_path = dir.path() / "stripped.ogg";
  std::map<std::string, Sizes> by_package;
  Sizes total;
  double seconds = 0;
  for (const std::filesystem::path& path : marrowkit::testing::corpus_files(*root, {".ogg", ".oga"})) {
    const auto input = read_file(path);
    const auto start = std::chrono::steady_clock::now();
    const auto output = optimize_ogg_vorbis(input, false);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(output.has_value()) << path << ": " << output.error().text();
    marrowkit::testing::write_file(output_path, *output);

    EXPECT_TRUE(decoded(path) == decoded(output_path)) << path;
    const auto info = run_command("ogginfo " + shell_quote(output_path.string()) + " 2>&1");
    EXPECT_EQ(info.exit_status, 0) << path << "\n" << info.output;
    EXPECT_EQ(info.output.find("WARNING"), std::string::npos) << path << "\n" << info.output;
    EXPECT_EQ(info.output.find("ERROR"), std::string::npos) << path << "\n" << info.output;
    const std::string layout = testing::check_page_layout(*output);
    EXPECT_EQ(layout, "") << path;

    const auto stripped = run_command("vorbiscomment -w -c /dev/null " + shell_quote(path.string()) + " " +
                                      shell_quote(stripped_path.string()) + " 2>&1");
    EXPECT_EQ(stripped.exit_status, 0) << path << ": " << stripped.output;
    const auto package = std::filesystem::relative(path, *root).begin()->string();
    for (Sizes* sizes : {&by_package[package], &total}) {
      ++sizes->files;
      sizes->input += input.size();
      sizes->comments_stripped += std::filesystem::file_size(stripped_path);
      sizes->output += output->size();
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
  ASSERT_GT(total.files, 0u);
  by_package["(all)"] = total;
  std::cout << "package | files | input bytes | comments stripped | optimized | saved vs input | saved vs stripped\n";
  for (const auto& [package, s] : by_package) {
    const auto saved = [&](std::uint64_t base) {
      return 100.0 * (static_cast<double>(base) - static_cast<double>(s.output)) / static_cast<double>(base);
    };
    std::cout << package << " | " << s.files << " | " << s.input << " | " << s.comments_stripped << " | " << s.output
              << " | " << saved(s.input) << "% | " << saved(s.comments_stripped) << "%\n";
  }
  std::cout << static_cast<double>(total.input) / (1 << 20) / seconds << " MiB/s (one thread, input bytes)\n";
}

}  // namespace
}  // namespace sablewren
