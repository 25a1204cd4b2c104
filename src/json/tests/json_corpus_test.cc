// Round trips over a directory of real JSON files, named by the environment
// variable MARROWKIT_JSON_CORPUS (skipped without it): every *.json and
// *.mcmeta file below it must read back from our compact and pretty output
// as the value read from the file, and the pretty output, minified, must
// equal the compact output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"
#include "testing/files.h"

namespace marrowkit {
namespace {

TEST(JsonCorpus, OutputReadsBackAsTheInputValue) {
  const char* root = std::getenv("MARROWKIT_JSON_CORPUS");
  if (root == nullptr || *root == '\0') GTEST_SKIP() << "MARROWKIT_JSON_CORPUS is not set";

  std::size_t files = 0;
  std::uintmax_t input_bytes = 0;
  std::uintmax_t compact_bytes = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".json" && extension != ".mcmeta")) continue;
    const std::vector<std::uint8_t> input = testing::read_file(entry.path());
    auto value = read_json_text(input, JsonSyntax::kStrict);
    ASSERT_TRUE(value.has_value()) << entry.path() << ": " << value.error().text();

    std::vector<std::uint8_t> compact;
    std::vector<std::uint8_t> pretty;
    write_json(*value, JsonStyle::kCompact, compact);
    write_json(*value, JsonStyle::kPretty, pretty);
    auto from_compact = read_json_text(compact, JsonSyntax::kStrict);
    auto from_pretty = read_json_text(pretty, JsonSyntax::kStrict);
    ASSERT_TRUE(from_compact.has_value() && from_pretty.has_value()) << entry.path();
    EXPECT_TRUE(*from_compact == *value) << entry.path();
    EXPECT_TRUE(*from_pretty == *value) << entry.path();
    std::vector<std::uint8_t> pretty_minified;
    write_json(*from_pretty, JsonStyle::kCompact, pretty_minified);
    EXPECT_TRUE(pretty_minified == compact) << entry.path();

    ++files;
    input_bytes += input.size();
    compact_bytes += compact.size();
  }
  ASSERT_GT(files, 0u);
  std::cout << files << " files, " << input_bytes << " bytes in, " << compact_bytes << " bytes minified ("
            << 100.0 * static_cast<double>(input_bytes - compact_bytes) / static_cast<double>(input_bytes)
            << "% smaller)\n";
}

}  // namespace
}  // namespace marrowkit
