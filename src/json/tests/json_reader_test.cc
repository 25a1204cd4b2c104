/*
 * Runs JSON texts through the reader and compares the result, as text, with what a table row
 * expects: the compact output of the value, or `error: ` and the message with its position. The
 * first table holds for both syntaxes and is then read again from a source that delivers one byte
 * per block, so results cannot depend on where blocks end. The later tests cover the types chosen
 * for numbers, repeated keys, and comments, whose own errors arrive as I/O errors.
 */
#include "src/json/json_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "src/json/tests/json_test_support.h"

namespace marrowkit {
namespace {

using json_test::read_outcome;
using testing::byte_span;

// Both members own their text, so that rows can be computed, such as 128 opening brackets or a 1
// followed by 400 zeros.
struct Case {
  std::string input;
  std::string outcome;  // compact output, or "error: " + message
};

// {"a":{"a":...1...}} with `depth` objects.
std::string nested_objects(std::size_t depth) {
  // Depth 2 gives {"a":{"a":1}}. A level puts five bytes in front of the next one, so with 128
  // levels the last opening brace stands in column 127 * 5 + 1 = 636, the position that the
  // recursion limit case below expects.
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += "{\"a\":";
  return text + "1" + std::string(depth, '}');
}

// Hands its bytes out one block of one byte at a time.
class OneByteBlocks final : public JsonByteSource {
 public:
  // Keeps a view of `text`, not a copy: the characters must outlive the source.
  explicit OneByteBlocks(std::string_view text) : rest_(byte_span(text)) {}
  std::expected<std::span<const std::uint8_t>, IoError> next_block() override {
    // An empty block stands for the end of the input. `rest_` stays empty, so further calls give
    // the same answer.
    if (rest_.empty()) return rest_;
    auto block = rest_.first(1);
    rest_ = rest_.subspan(1);
    return block;
  }

 private:
  std::span<const std::uint8_t> rest_;
};

// Formats its result like `read_outcome`, so that the same expected texts fit, but goes through
// `read_json` and a block source instead of `read_json_text`.
std::string read_in_one_byte_blocks(std::string_view text) {
  OneByteBlocks source(text);
  auto value = read_json(source);
  return value ? json_test::written(*value, JsonStyle::kCompact) : "error: " + value.error().text();
}

constexpr JsonSyntax kBothSyntaxes[] = {JsonSyntax::kStrict, JsonSyntax::kWithComments};

TEST(JsonReader, ErrorMessagesAndPositionsInBothSyntaxes) {
  // The depth limit counts arrays and objects together: 63 arrays, one object and 63 more arrays
  // make 127 levels, which still read, while a 128th opening bracket is refused at its own column.
  // A number out of range is reported at its last digit, column 6 in `[1e400]`.
  const Case cases[] = {
      {"", "error: EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF", "error: EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{}", "error: expected value at line 1 column 1"},
      {" \t\r\n ", "error: EOF while parsing a value at line 2 column 1"},
      {"{} x", "error: trailing characters at line 1 column 4"},
      {"{}\r\n\n  ]", "error: trailing characters at line 3 column 3"},
      {"1 2", "error: trailing characters at line 1 column 3"},
      {"[1,]", "error: trailing comma at line 1 column 4"},
      {"{\"a\":1,\n}", "error: trailing comma at line 2 column 1"},
      {"[", "error: EOF while parsing a list at line 1 column 1"},
      {"[1 ", "error: EOF while parsing a list at line 1 column 3"},
      {"[1,", "error: EOF while parsing a value at line 1 column 3"},
      {"{", "error: EOF while parsing an object at line 1 column 1"},
      {"{\"a\"", "error: EOF while parsing an object at line 1 column 4"},
      {"{\"a\":", "error: EOF while parsing a value at line 1 column 5"},
      {"{\"a\":1", "error: EOF while parsing an object at line 1 column 6"},
      {"{\"a\":1,", "error: EOF while parsing a value at line 1 column 7"},
      {"{\"a\" 1}", "error: expected `:` at line 1 column 6"},
      {"[1 2]", "error: expected `,` or `]` at line 1 column 4"},
      {"{\"a\":1 \"b\":2}", "error: expected `,` or `}` at line 1 column 8"},
      {"nul", "error: EOF while parsing a value at line 1 column 3"},
      {"nulx", "error: expected ident at line 1 column 4"},
      {"[tru]", "error: expected ident at line 1 column 5"},
      {"x", "error: expected value at line 1 column 1"},
      {"[,1]", "error: expected value at line 1 column 2"},
      {"[+1]", "error: expected value at line 1 column 2"},
      {"\"\\q\"", "error: invalid escape at line 1 column 3"},
      {"\"\\u12G4\"", "error: invalid escape at line 1 column 7"},
      {"01", "error: invalid number at line 1 column 2"},
      {"-01", "error: invalid number at line 1 column 3"},
      {"-", "error: EOF while parsing a value at line 1 column 1"},
      {"[-x]", "error: invalid number at line 1 column 3"},
      {"1.", "error: EOF while parsing a value at line 1 column 2"},
      {"[1.e3]", "error: invalid number at line 1 column 4"},
      {"1e", "error: EOF while parsing a value at line 1 column 2"},
      {"1e+", "error: EOF while parsing a value at line 1 column 3"},
      {"[1ex]", "error: invalid number at line 1 column 4"},
      {"[1e400]", "error: number out of range at line 1 column 6"},
      {"-1e400", "error: number out of range at line 1 column 6"},
      {"1" + std::string(400, '0'), "error: number out of range at line 1 column 401"},
      {"[\"a\xFF\", 1]", "error: invalid unicode code point at line 1 column 5"},
      {"{\"\xC0\xAF\":1}", "error: invalid unicode code point at line 1 column 5"},
      {"\"a\tb\"", "error: control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"[\n\"a\nb\"]", "error: control character (\\u0000-\\u001F) found while parsing a string at line 3 column 0"},
      {"{1:2}", "error: key must be a string at line 1 column 2"},
      {"{,}", "error: key must be a string at line 1 column 2"},
      {"\"\\uDC00\"", "error: lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\uD800\\u0041\"", "error: lone leading surrogate in hex escape at line 1 column 13"},
      {"\"\\uD800x\"", "error: unexpected end of hex escape at line 1 column 8"},
      {"\"\\uD800\\n\"", "error: unexpected end of hex escape at line 1 column 9"},
      {std::string(127, '[') + std::string(127, ']'), std::string(127, '[') + std::string(127, ']')},
      {std::string(63, '[') + "{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}" + std::string(63, ']'),
       std::string(63, '[') + "{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}" + std::string(63, ']')},
      {std::string(128, '['), "error: recursion limit exceeded at line 1 column 128"},
      {nested_objects(127), nested_objects(127)},
      {nested_objects(128), "error: recursion limit exceeded at line 1 column 636"},
  };
  // One expected text serves both syntaxes because no row has a slash, a `#` or an unclosed
  // string. With comments allowed, those can end in `invalid data` instead; such rows belong in
  // the comments test.
  for (const JsonSyntax syntax : kBothSyntaxes) {
    for (const Case& c : cases) {
      EXPECT_EQ(read_outcome(c.input, syntax), c.outcome)
          << c.input << (syntax == JsonSyntax::kStrict ? " (strict)" : " (with comments)");
    }
  }
  // Block boundaries anywhere change nothing (the BOM is left out by
  // read_json_text only).
  for (const Case& c : cases) {
    if (!c.input.starts_with("\xEF")) {
      // Literals, escapes and numbers are cut between their bytes here, so the reader must carry
      // its state and column from one block to the next.
      EXPECT_EQ(read_in_one_byte_blocks(c.input), c.outcome) << c.input;
    }
  }
}

// Integers without a sign read as unsigned up to 2^64 - 1, negative ones as signed down to -2^63;
// one step beyond either bound becomes a double. A fraction or exponent also makes a double, so
// `1E2` comes out as `100.0`. `-0` loses its sign and `-0.0` keeps it. Values too small for a
// double become zero with their sign, whereas too large ones are errors.
TEST(JsonReader, ValuesAndTheNumberModel) {
  const Case cases[] = {
      {"null", "null"},
      {" true ", "true"},
      {"[false,{}]", "[false,{}]"},
      {"\"x\"", "\"x\""},
      {"0", "0"},
      {"-0", "0"},
      {"-0.0", "-0.0"},
      {"18446744073709551615", "18446744073709551615"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"123456789012345678901234567890", "1.2345678901234568e29"},
      {"1.50", "1.5"},
      {"1E2", "100.0"},
      {"0.1e1", "1.0"},
      {"1e-400", "0.0"},
      {"-1e-400", "-0.0"},
      {"1.7976931348623157e308", "1.7976931348623157e308"},
      {"\"\\u00e9\\uD83D\\uDE00\\/\"", "\"\xC3\xA9\xF0\x9F\x98\x80/\""},
      {"\xEF\xBB\xBF{\"b\":1,\"a\":2,\"b\":3}", "{\"b\":3,\"a\":2}"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_outcome(c.input, JsonSyntax::kStrict), c.outcome) << c.input;

  // Compact text cannot show which integer type holds a 7, so the stored types are checked
  // directly.
  auto integer = read_json_text(byte_span("[7, -7, 7.0]"), JsonSyntax::kStrict);
  ASSERT_TRUE(integer.has_value());
  const JsonArray& numbers = *integer->get_if<JsonArray>();
  EXPECT_TRUE(numbers[0].is<std::uint64_t>());
  EXPECT_TRUE(numbers[1].is<std::int64_t>());
  EXPECT_TRUE(numbers[2].is<double>());
}

TEST(JsonReader, RepeatedKeyKeepsFirstPositionAndLastValueInLargeObjects) {
  std::string text = "{";
  for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // The loop leaves a comma after its last pair, so the repeated key can follow directly and close
  // the object.
  text += "\"k50\":\"last\"}";
  auto value = read_json_text(byte_span(text), JsonSyntax::kStrict);
  ASSERT_TRUE(value.has_value());
  const JsonObject& object = *value->get_if<JsonObject>();
  ASSERT_EQ(object.size(), 100u);
  EXPECT_EQ(object[50].first, "k50");
  EXPECT_EQ(object[50].second, JsonValue("last"));
  EXPECT_EQ(*object.find("k99"), JsonValue(99));
}

TEST(JsonReader, CommentsAreSpacesAndStripperErrorsAreInvalidData) {
  const Case cases[] = {
      {"/* a */ {\"a\": 1 /* b */} // c", "{\"a\":1}"},
      {"# first\n{\"a\": [1, 2]}", "{\"a\":[1,2]}"},
      {"{\"a\": 1} # no newline at the end", "{\"a\":1}"},
      {"{\r\n  // c\r\n  \"a\": 1\r\n}", "{\"a\":1}"},
      {"/*x**/[]", "[]"},
      {"[\"a\\\\\"/* c */]", "[\"a\\\\\"]"},
      {"{\"u\": \"http://x/*y*/#z\"}", "{\"u\":\"http://x/*y*/#z\"}"},
      {"{\"a\": 1/2}", "error: invalid data"},
      {"/", "error: invalid data"},
      {"{}/", "error: invalid data"},
      {"{\"a\": 1} /* open", "error: invalid data"},
      {"{\"a\": \"b", "error: invalid data"},
      {"[x /", "error: expected value at line 1 column 2"},
      {"{} \"open", "error: trailing characters at line 1 column 4"},
      {"/*a\nb\nc*/ x", "error: expected value at line 1 column 11"},
      {"[1, // c\n]", "error: trailing comma at line 2 column 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_outcome(c.input, JsonSyntax::kWithComments), c.outcome) << c.input;

  // The table compares the message only; this checks that the error also carries an I/O error of
  // the matching kind.
  auto stray = read_json_text(byte_span("[1/2]"), JsonSyntax::kWithComments);
  ASSERT_FALSE(stray.has_value());
  ASSERT_TRUE(stray.error().io_error().has_value());
  EXPECT_EQ(stray.error().io_error()->kind(), IoErrorKind::kInvalidData);

  // Where the input ends inside a string, the strict reader reports the end itself.
  EXPECT_EQ(read_outcome("{\"a\": \"b", JsonSyntax::kStrict), "error: EOF while parsing a string at line 1 column 8");
  EXPECT_EQ(read_outcome("[\"\\", JsonSyntax::kStrict), "error: EOF while parsing a string at line 1 column 3");
  // Input that ends within an escape counts as an unfinished string, not as an invalid escape.
  EXPECT_EQ(read_outcome("[\"\\u12", JsonSyntax::kStrict), "error: EOF while parsing a string at line 1 column 6");
  // Strict syntax knows no comments, so the first slash, in column 4, is a trailing character.
  EXPECT_EQ(read_outcome("{} // c", JsonSyntax::kStrict), "error: trailing characters at line 1 column 4");
}

}  // namespace
}  // namespace marrowkit
