// Round trips over a directory of real JSON files, named by the environment
// variable MARROWKIT_JSON_CORPUS (skipped without it): every *.json and
// *.mcmeta file below it must read back from our compact and pretty output
// as the value read from the file, and the pretty output, minified, must
// equal the compact output.
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"
#include "testing/corpus_files.h"
#include "testing/files.h"

namespace marrowkit {
namespace {

TEST(JsonCorpus, OutputReadsBackAsTheInputValue) {
  const auto root = testing::corpus_root("MARROWKIT_JSON_CORPUS");
  if (!root) GTEST_SKIP() << root.error();

  std::size_t files = 0;
  std::uintmax_t input_bytes = 0;
  std::uintmax_t compact_bytes = 0;
  for (const std::filesystem::path& path : testing::corpus_files(*root, {".json", ".mcmeta"})) {
    const std::vector<std::uint8_t> input = testing::read_file(path);
    auto value = read_json_text(input, JsonSyntax::kStrict);
    ASSERT_TRUE(value.has_value()) << path << ": " << value.error().text();

    std::vector<std::uint8_t> compact;
    std::vector<std::uint8_t> pretty;
    write_json(*value, JsonStyle::kCompact, compact);
    write_json(*value, JsonStyle::kPretty, pretty);
    auto from_compact = read_json_text(compact, JsonSyntax::kStrict);
    auto from_pretty = read_json_text(pretty, JsonSyntax::kStrict);
    ASSERT_TRUE(from_compact.has_value() && from_pretty.has_value()) << path;
    EXPECT_TRUE(*from_compact == *value) << path;
    EXPECT_TRUE(*from_pretty == *value) << path;
    std::vector<std::uint8_t> pretty_minified;
    write_json(*from_pretty, JsonStyle::kCompact, pretty_minified);
    EXPECT_TRUE(pretty_minified == compact) << path;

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
