/*
 * Checks that passed-through files arrive unchanged, in bounded chunks, with the status and
 * compression flag of their asset type. Real files in a temporary directory cover the normal and
 * the empty case, while in-memory and scripted readers cover the status table, the refusal of
 * other types and a read error. The tests pull items with next() until it gives nullopt; an item
 * is either a chunk or an error.
 */
#include "src/pack_file/passthrough_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/util/file_io.h"
#include "src/util/file_reader.h"
#include "src/util/help_link.h"
#include "src/util/internal_error.h"
#include "testing/pack_file_streams.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

PackFileInput<PassthroughFileOptions> input_of(std::unique_ptr<ByteReader> reader, AssetType type) {
  return {.reader = std::move(reader), .asset_type = type};
}

std::unique_ptr<ByteReader> in_memory(std::string contents) {
  return std::make_unique<MemoryByteReader>(std::vector<std::uint8_t>(contents.begin(), contents.end()));
}

// The file behind the reader that opening a pack file gives.
std::unique_ptr<ByteReader> opened(const std::filesystem::path& path) {
  // A failed open throws, so a broken setup ends the test instead of passing for an empty file.
  auto file = open_regular_file(path);
  if (!file) throw std::runtime_error(file.error().text());
  return std::make_unique<FileReader>(std::move(file->fd));
}

TEST(PassthroughFile, StreamsAFileInChunksOfAtMost8192Bytes) {
  testing::TempDir dir;
  std::string contents(20'000, '\0');
  // 251 does not divide 8192, so full chunks start at different values (0, then 160, then 69), and
  // a swapped or repeated chunk would spoil the comparison.
  for (std::size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<char>(i % 251);
  dir.write("data/x/structures/house.nbt", contents);

  OptimizedPackFile optimized =
      PassthroughFile(input_of(opened(dir.path() / "data/x/structures/house.nbt"), AssetType::kNbtStructure)).process();
  EXPECT_TRUE(optimized.is_compressed);
  EXPECT_FALSE(optimized.canonical_extension.has_value());

  std::string joined;
  std::size_t chunks = 0;
  while (auto item = optimized.optimized_data->next()) {
    const auto* chunk = std::get_if<PackFileChunk>(&*item);
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(chunk->status, "Copied");
    EXPECT_LE(chunk->data.size(), PassthroughFile::kReadSize);
    joined += testing::text_of(chunk->data);
    ++chunks;
  }
  // 20,000 bytes need at least three chunks of 8192 (two full ones and 3616 bytes). Only the lower
  // bound is checked, since a read may return fewer bytes than asked for.
  EXPECT_GE(chunks, 3u);
  EXPECT_EQ(joined, contents);
}

TEST(PassthroughFile, EmptyFileYieldsNoItem) {
  testing::TempDir dir;
  dir.write("assets/minecraft/texts/end.txt");
  OptimizedPackFile optimized =
      PassthroughFile(input_of(opened(dir.path() / "assets/minecraft/texts/end.txt"), AssetType::kText)).process();
  // The end comes at once as nullopt, not as a chunk with no data.
  EXPECT_EQ(optimized.optimized_data->next(), std::nullopt);
}

TEST(PassthroughFile, StatusAndCompressionDependOnTheAssetType) {
  struct Case {
    AssetType type;
    std::string status;
    bool is_compressed;
  };
  const Case cases[] = {
      {AssetType::kTrueTypeFont,
       "Copied, but might be optimized manually. More information: " + help_link("Optimizing-TTF-fonts"), false},
      {AssetType::kFontCharacterSizes, "Copied", false},
      {AssetType::kText, "Copied", false},
      {AssetType::kLegacyTextCredits, "Copied", false},
      {AssetType::kNbtStructure, "Copied", true},
      {AssetType::kCustom, "Copied (custom asset)", false},
  };
  // Four bytes of content are enough, as only the first item's status is looked at.
  for (const Case& c : cases) {
    OptimizedPackFile optimized = PassthroughFile(input_of(in_memory("data"), c.type)).process();
    EXPECT_EQ(optimized.is_compressed, c.is_compressed) << asset_type_name(c.type);
    auto item = optimized.optimized_data->next();
    ASSERT_TRUE(item.has_value());
    EXPECT_EQ(std::get<PackFileChunk>(*item).status, c.status);
  }
}

TEST(PassthroughFile, OtherAssetTypesAreAnInternalErrorBeforeAnythingIsRead) {
  // The reader counts its calls here. process() is never called, so the error has to come from the
  // constructor, and the count must still be 0 afterwards.
  int reads = 0;
  try {
    (void)PassthroughFile(
        input_of(std::make_unique<testing::PieceByteReader>("{}", 8192, false, &reads), AssetType::kGenericJson));
    ADD_FAILURE() << "no internal error";
  } catch (const InternalError& error) {
    EXPECT_STREQ(error.what(), "Passing through unexpected asset type: GenericJson");
  }
  EXPECT_EQ(reads, 0);
}

// Fills each read completely for `good_reads` reads, then fails; remembers
// where it was asked to write.
class FailingReader : public ByteReader {
 public:
  // `targets` is kept by reference and must outlive the reader; the test reads it after the stream
  // has taken the reader over.
  explicit FailingReader(int good_reads, std::vector<const std::uint8_t*>& targets)
      : good_reads_(good_reads), targets_(targets) {}
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) override {
    // With 2 good reads the counter is seen as 2, 1 and 0, so the third call fails, before it
    // records a target. A further call would fill again, so the test's loop ends only if the
    // stream itself stops after the error.
    if (good_reads_-- == 0) return std::unexpected(IoError::from_errno(EIO));
    targets_.push_back(out.data());
    std::fill(out.begin(), out.end(), std::uint8_t{'x'});
    return out.size();
  }

 private:
  int good_reads_;
  std::vector<const std::uint8_t*>& targets_;
};

TEST(PassthroughFile, ReadErrorAfterTwoChunksEndsTheStream) {
  std::vector<const std::uint8_t*> targets;
  PassthroughFileStream stream(std::make_unique<FailingReader>(2, targets), "Copied");

  std::vector<PackFileItem> items;
  while (auto item = stream.next()) items.push_back(std::move(*item));
  // Two chunks and then the error, which is the last item.
  ASSERT_EQ(items.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    const PackFileChunk& chunk = std::get<PackFileChunk>(items[i]);
    EXPECT_EQ(chunk.data.size(), PassthroughFile::kReadSize);
    // The buffer read into is the chunk's data: nothing was copied.
    EXPECT_EQ(chunk.data.span().data(), targets[i]);
  }
  const PackFileError& error = std::get<PackFileError>(items[2]);
  EXPECT_EQ(error.variant(), PackFileError::Variant::kIoError);
  EXPECT_EQ(error.text(), IoError::from_errno(EIO).text());
}

}  // namespace
}  // namespace marrowkit
