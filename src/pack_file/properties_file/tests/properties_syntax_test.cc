/*
 * Runs the properties reader, the properties writer and the windows-1252 conversions against
 * tables of known results. Reader cases go through read_all, which flattens pairs and errors into
 * strings, so one vector comparison checks the content, order and number of items. Writer cases
 * compare the exact bytes appended for one pair. Reader input and writer output are windows-1252
 * while the expected pairs are UTF-8, so one character has different bytes on the two sides: é is
 * E9 in a file and C3 A9 in a pair.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/pack_file/properties_file/java_properties_reader.h"
#include "src/pack_file/properties_file/java_properties_writer.h"
#include "src/pack_file/properties_file/windows_1252.h"
#include "testing/files.h"

namespace marrowkit {
namespace {

std::string utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      // U+4E2D gives E4, B8, AD: the top four bits go in the lead byte, then six bits in each byte
      // after it.
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Pairs as "key=value" in UTF-8, an error as "!description@line".
std::vector<std::string> read_all(std::string_view text) {
  JavaPropertiesReader reader(testing::byte_span(text));
  std::vector<std::string> out;
  // An error does not end this loop. The case with "b=2" after a malformed line therefore also
  // checks that the reader itself yields nothing more after an error.
  while (auto item = reader.next()) {
    out.push_back(*item ? utf8((*item)->key) + "=" + utf8((*item)->value)
                        : "!" + item->error().description + "@" + std::to_string(*item->error().line_number));
  }
  return out;
}

TEST(JavaPropertiesReader, ReadsJavaSyntax) {
  struct Case {
    std::string input;
    std::vector<std::string> pairs;
  };
  const Case cases[] = {
      {"", {}},
      {"a=b\nc:d\ne f\ng\th\ni\f\n", {"a=b", "c=d", "e=f", "g=h", "i="}},
      {"a \t= b\na = = b\na  :b :\n", {"a=b", "a== b", "a=b :"}},
      {"  # comment\n! comment\n\n \t\f\n  a=b  ", {"a=b  "}},
      {"a=1\rb=2\r\nc=3", {"a=1", "b=2", "c=3"}},
      // Continuations: the backslash and the next line's leading blanks go.
      {"a=b\\\n   c\\\r\n\td\\\re", {"a=bcde"}},
      {"a=b\\\\\nc=d", {"a=b\\", "c=d"}},
      {"a=b\\\n\nc=d", {"a=b", "c=d"}},
      {"a=x\\\n#y", {"a=x#y"}},
      {"# comment \\\na=b", {"a=b"}},
      {"a=b\\", {"a=b"}},
      // A line of only a backslash: an empty pair at the very end, else a
      // line that continues into the next (where a comment may start).
      {"\\", {"="}},
      {"a=1\n \\\n", {"a=1", "="}},
      {"\\\r", {"="}},
      {"\\\r\n", {}},
      {"\\\n\nk=v", {"k=v"}},
      {"\\\n  #x=y\n!\\\nk=v", {"k=v"}},
      // Escapes, in keys as in values.
      {"a\\=b\\:c\\ d=e", {"a=b:c d=e"}},
      {"\\ \\#k=\\!", {" #k=!"}},
      {"k=\\t\\n\\f\\r\\x\\\\\\u0041\\u00e9", {"k=\t\n\f\rx\\A\xC3\xA9"}},
      {"k=\\ud83d\\ude00\\u4E2D", {"k=\xF0\x9F\x98\x80\xE4\xB8\xAD"}},
      {"k=\\u00\\\n  41", {"k=A"}},
      // Bytes are windows-1252.
      {"k=\xE9\x80\x81\x9F", {"k=\xC3\xA9\xE2\x82\xAC\xC2\x81\xC5\xB8"}},
      // Malformed \u escapes name their natural line.
      {"a=1\nk=\\u12", {"a=1", "!Malformed \\uxxxx encoding: not enough digits.@2"}},
      {"\r\n\r\nk=\\u00zz\nb=2", {"!Malformed \\uxxxx encoding: not hex.@3"}},
      {"k=\\u12=x", {"!Malformed \\uxxxx encoding: not hex.@1"}},
      {"\\u12=x", {"!Malformed \\uxxxx encoding: not enough digits.@1"}},
      {"k=a\\\n  \\\n  b\\u1", {"!Malformed \\uxxxx encoding: not enough digits.@3"}},
      {"k=\\ud800", {"!Malformed \\uxxxx encoding: invalid character.@1"}},
      {"k=\\ud800\\u0041", {"!Malformed \\uxxxx encoding: invalid character.@1"}},
      {"k=\\udc00x", {"!Malformed \\uxxxx encoding: invalid character.@1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(read_all(c.input), c.pairs) << c.input;
}

TEST(JavaPropertiesWriter, EscapesForJava) {
  struct Case {
    std::u32string key;
    std::u32string value;
    std::string line;
  };
  // U+0081 is written as the raw byte 81, but U+0080 needs an escape because byte 80 stands for
  // the euro sign. Above U+FFFF a surrogate pair is expected: 1F600 less 10000 is F600, whose
  // upper ten bits 3D give d83d and lower ten bits 200 give de00.
  const Case cases[] = {
      {U"a b", U"x=y:z#!", "a\\ b=x\\=y\\:z\\#\\!\n"},
      {U"\\", U"\t\n\f\r", "\\\\=\\t\\n\\f\\r\n"},
      {U"", U"", "=\n"},
      // Other controls, and what windows-1252 lacks, take four hex digits.
      {U"\u0001abc", U"\u001f", "\\u0001abc=\\u001f\n"},
      {U"\u00e9\u20ac\u0081\u007f", U"\u4e2d\u0080", "\xE9\x80\x81\x7F=\\u4e2d\\u0080\n"},
      {U"k", U"\U0001F600\U0010FFFF", "k=\\ud83d\\ude00\\udbff\\udfff\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out;
    append_properties_pair(c.key, c.value, out);
    EXPECT_EQ(std::string(out.begin(), out.end()), c.line);
  }
}

TEST(Windows1252, EveryByteDecodesAndEncodesBack) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
  // end.
  for (int b = 0; b < 256; ++b) {
    const char32_t c = decode_windows_1252(static_cast<std::uint8_t>(b));
    EXPECT_EQ(encode_windows_1252(c), std::optional<std::uint8_t>(b)) << b;
  }
  // The round trip would also pass with two table entries swapped, so these fixed values pin both
  // ends of the table.
  EXPECT_EQ(decode_windows_1252(0x80), U'\u20ac');
  EXPECT_EQ(decode_windows_1252(0x9F), U'\u0178');
  EXPECT_EQ(encode_windows_1252(U'\u0080'), std::nullopt);
  EXPECT_EQ(encode_windows_1252(U'\u0100'), std::nullopt);
}

}  // namespace
}  // namespace marrowkit
