/*
 * Builds JSON values, or reads one from text, and compares the writer's exact output with literal
 * strings. The tests cover number layout, string escapes, and the compact and pretty forms.
 */
#include "src/json/json_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "src/json/tests/json_test_support.h"

namespace marrowkit {
namespace {

using json_test::written;

// Plain digits are used from 0.00001 up to below 1e16, and an exponent outside that range. Whole
// doubles keep `.0`, which lets them read back as doubles rather than integers. Near
// 1234567890123456.7 doubles lie 0.25 apart, so the stored value is ...456.75 and the shortest
// digits that identify it end in .8.
TEST(JsonWriter, NumbersUseShortestDigitsLaidOutByMagnitude) {
  struct Case {
    JsonValue value;
    std::string text;
  };
  const Case cases[] = {
      {1e15, "1000000000000000.0"},
      {1e16, "1e16"},
      {123456789012345.6, "123456789012345.6"},
      {1234567890123456.7, "1234567890123456.8"},
      {12345678901234567.0, "1.2345678901234568e16"},
      {0.00001, "0.00001"},
      {0.000012345, "0.000012345"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {1e21, "1e21"},
      {1.0, "1.0"},
      {1.5, "1.5"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5e-324, "5e-324"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e308"},
      {std::numeric_limits<std::uint64_t>::max(), "18446744073709551615"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
      {JsonValue(0), "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(written(c.value, JsonStyle::kCompact), c.text) << c.text;
}

TEST(JsonWriter, StringsEscapeOnlyQuotesBackslashesAndControlCharacters) {
  // The zero byte is appended separately because a string built from a literal would stop at it.
  // Slash, 0x7F and the UTF-8 bytes must pass through unescaped.
  const std::string input = std::string("q\"b\\s/\x01\x08\t\n\x0B\x0C\r\x1F\x7F\xC3\xA9") + '\0';
  EXPECT_EQ(written(JsonValue(input), JsonStyle::kCompact),
            "\"q\\\"b\\\\s/\\u0001\\b\\t\\n\\u000b\\f\\r\\u001f\x7F\xC3\xA9\\u0000\"");
}

TEST(JsonWriter, CompactAndPrettyForms) {
  const JsonValue value(JsonObject{
      {"a", JsonArray{JsonValue(1), JsonValue(nullptr), JsonValue(true)}},
      {"b", JsonObject{}},
      {"c", JsonArray{}},
      {"d", JsonObject{{"e", "f"}}},
  });
  EXPECT_EQ(written(value, JsonStyle::kCompact), "{\"a\":[1,null,true],\"b\":{},\"c\":[],\"d\":{\"e\":\"f\"}}");
  // Pretty output indents by two spaces, keeps empty containers on one line and ends without a
  // line feed.
  EXPECT_EQ(written(value, JsonStyle::kPretty),
            "{\n"
            "  \"a\": [\n"
            "    1,\n"
            "    null,\n"
            "    true\n"
            "  ],\n"
            "  \"b\": {},\n"
            "  \"c\": [],\n"
            "  \"d\": {\n"
            "    \"e\": \"f\"\n"
            "  }\n"
            "}");
  EXPECT_EQ(written(JsonValue("x"), JsonStyle::kPretty), "\"x\"");
}

// Line ends between tokens are not part of the value, so neither the carriage returns nor the
// final line end can reappear.
TEST(JsonWriter, PrettyOutputOfCrLfInputHasLineFeedsOnly) {
  const auto value =
      read_json_text(testing::byte_span("{\r\n  \"a\": [\r\n    1\r\n  ]\r\n}\r\n"), JsonSyntax::kStrict);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(written(*value, JsonStyle::kPretty), "{\n  \"a\": [\n    1\n  ]\n}");
}

}  // namespace
}  // namespace marrowkit
