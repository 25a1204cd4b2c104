/*
 * Runs JsonFile over small in-memory inputs and compares the one item its stream yields, status or
 * error text plus output bytes, with tables of expected results. A shared helper feeds the input
 * in pieces of 3 bytes, turns the item into two strings and checks that the reader stays untouched
 * until the stream is first asked for an item. Three option sets vary the output form and the
 * tolerance for comments. The last test looks at the canonical extension alone and never pulls the
 * stream.
 */
#include "src/pack_file/json_file/json_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "testing/pack_file_streams.h"

namespace marrowkit {
namespace {

// The defaults of JsonFileOptions. The cases below rely on them to minify, to delete bloat keys
// and to accept comments even in types without the comments mark.
constexpr JsonFileOptions kDefaults{};
// Strict: comments pass just for the WithComments types. The next set differs from this one in the
// output form alone.
constexpr JsonFileOptions kStrictPretty{
    .minify_json = false, .delete_bloat_keys = true, .always_allow_json_comments = false};
constexpr JsonFileOptions kStrictMinify{
    .minify_json = true, .delete_bloat_keys = true, .always_allow_json_comments = false};

// A failure has the prefix "error: " and no data, so it can never compare equal to a success
// status.
struct Outcome {
  std::string status_or_error;
  std::string data;
};

// Expects a stream of exactly one item, be it chunk or error. With `fail_at_end` the reader
// reports a read error once the input is used up.
Outcome process(const std::string& input, AssetType type, JsonFileOptions options, bool fail_at_end = false) {
  // Declared before the file, so the counter outlives a reader that still points to it.
  int reads = 0;
  OptimizedPackFile file =
      JsonFile({.reader = std::make_unique<testing::PieceByteReader>(input, 3, fail_at_end, &reads),
                .size_hint = input.size(),
                .asset_type = type,
                .options = options})
          .process();
  // Has to come before the first next(), which is what may start the reading.
  EXPECT_EQ(reads, 0);
  EXPECT_FALSE(file.is_compressed);
  auto item = file.optimized_data->next();
  EXPECT_TRUE(item.has_value());
  // Asked before the item is examined, so an error too must be the end of the stream.
  EXPECT_FALSE(file.optimized_data->next().has_value());
  // EXPECT_TRUE does not stop the test, so a missing item must leave here before it is
  // dereferenced.
  if (!item) return {};
  if (const auto* error = std::get_if<PackFileError>(&*item)) {
    EXPECT_EQ(error->variant(), PackFileError::Variant::kJsonFile);
    return {"error: " + error->text(), {}};
  }
  const auto& chunk = std::get<PackFileChunk>(*item);
  return {chunk.status, testing::text_of(chunk.data)};
}

TEST(JsonFile, StatusesErrorsAndOutput) {
  struct Case {
    std::string input;
    AssetType type;
    JsonFileOptions options;
    std::string status_or_error;
    std::string data;
  };
  using enum AssetType;
  const std::string commented = "{\"a\": 1 // c\n}";
  // Generic types take any root value, the Minecraft ones just an object. Trailing commas fail
  // even where comments are allowed. A lone CR ends a line comment, or "b" would be lost. Of a
  // repeated key the last value stays in the first position: a=1, b=2, a=3 gives a=3, b=2. The
  // type decides whether "credit" goes, and the status says "debloated" even if no key was there
  // to remove.
  const Case cases[] = {
      {"", kGenericJson, kDefaults, "error: JSON error: EOF while parsing a value at line 1 column 0", ""},
      {"\xEF\xBB\xBF", kMinecraftModel, kDefaults, "error: JSON error: EOF while parsing a value at line 1 column 0",
       ""},
      {"[1, \"x\"]", kGenericJson, kDefaults, "Minified", "[1,\"x\"]"},
      {"5", kGenericJsonWithComments, kDefaults, "Minified", "5"},
      {"[1]", kMinecraftModel, kDefaults, "error: Unexpected JSON value: The root JSON element must be an object", ""},
      {"\"x\"", kMinecraftMetadata, kDefaults, "error: Unexpected JSON value: The root JSON element must be an object",
       ""},
      {commented, kMinecraftModel, kStrictMinify, "error: JSON error: expected `,` or `}` at line 1 column 9", ""},
      {commented, kMinecraftModelWithComments, kStrictMinify, "Minified and debloated", "{\"a\":1}"},
      {commented, kMinecraftModel, kDefaults, "Minified and debloated", "{\"a\":1}"},
      {"{\r\"a\": 1, // c\r\"b\": 2\r}\r", kGenericJsonWithComments, kStrictMinify, "Minified", "{\"a\":1,\"b\":2}"},
      {"{\"a\": [1,]}", kGenericJson, kStrictMinify, "error: JSON error: trailing comma at line 1 column 10", ""},
      {"{\"a\": [1,]}", kGenericJson, kDefaults, "error: JSON error: trailing comma at line 1 column 10", ""},
      {"{} x", kGenericJson, kDefaults, "error: JSON error: trailing characters at line 1 column 4", ""},
      {"{} /* c */", kGenericJson, kDefaults, "Minified", "{}"},
      {"{\"a\": 1/2}", kGenericJson, kDefaults, "error: JSON error: invalid data", ""},
      {"{\"a\": \"b", kGenericJson, kDefaults, "error: JSON error: invalid data", ""},
      {"{\"a\":1,\"b\":2,\"a\":3}", kGenericJson, kDefaults, "Minified", "{\"a\":3,\"b\":2}"},
      {"{\"credit\":\"me\",\"x\":1}", kGenericJson, kDefaults, "Minified", "{\"credit\":\"me\",\"x\":1}"},
      {"{\"credit\":\"me\",\"x\":1}", kMinecraftModel, kDefaults, "Minified and debloated", "{\"x\":1}"},
      {"{\"credit\":\"me\",\"x\":1}",
       kMinecraftModel,
       {.delete_bloat_keys = false},
       "Minified",
       "{\"credit\":\"me\",\"x\":1}"},
      {"{\"meta\":{},\"x\":1}", kMtr3CustomTrainModel, kDefaults, "Minified and debloated", "{\"x\":1}"},
      {"{\r\n\"a\": [1]\r\n}", kGenericJson, kStrictPretty, "Prettified", "{\n  \"a\": [\n    1\n  ]\n}"},
      {"{\"a\":{}}", kOptifineVanillaItemModel, kStrictPretty, "Prettified and debloated", "{\n  \"a\": {}\n}"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = process(c.input, c.type, c.options);
    EXPECT_EQ(outcome.status_or_error, c.status_or_error) << c.input << " as " << asset_type_name(c.type);
    EXPECT_EQ(outcome.data, c.data) << c.input << " as " << asset_type_name(c.type);
  }
}

// The input is also cut off in mid-object, so this shows that the read error is reported and not
// the syntax error. The text between the two compared ends is left open.
TEST(JsonFile, ReadErrorIsAnIoError) {
  const Outcome outcome = process("{\"a\":", AssetType::kGenericJson, kDefaults, /*fail_at_end=*/true);
  EXPECT_TRUE(outcome.status_or_error.starts_with("error: I/O error: ")) << outcome.status_or_error;
  EXPECT_TRUE(outcome.status_or_error.ends_with(" (os error 5)")) << outcome.status_or_error;
}

TEST(JsonFile, CanonicalExtensionDropsTheCommentsMark) {
  struct Case {
    AssetType type;
    std::optional<std::string_view> extension;
  };
  using enum AssetType;
  // Types without the comments mark expect no canonical extension, as their name needs no change.
  const Case cases[] = {
      {kMinecraftMetadata, std::nullopt},
      {kMinecraftMetadataWithComments, "mcmeta"},
      {kMinecraftModelWithComments, "json"},
      {kOptifineCustomEntityModelWithComments, "jem"},
      {kOptifineCustomEntityModelPartWithComments, "jpm"},
      {kOptifineVanillaItemModelWithComments, "json"},
      {kOptifineVanillaTextureMetadataWithComments, "mcmeta"},
      {kMtr3CustomTrainModelWithComments, "bbmodel"},
      {kGenericJsonWithComments, "json"},
      {kGenericJson, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto file =
        JsonFile({.reader = testing::reader_of("{}", 3), .size_hint = 2, .asset_type = c.type, .options = kDefaults})
            .process();
    EXPECT_EQ(file.canonical_extension, c.extension) << asset_type_name(c.type);
  }
}

}  // namespace
}  // namespace marrowkit
