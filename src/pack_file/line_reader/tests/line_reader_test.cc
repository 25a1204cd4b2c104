#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "src/pack_file/line_reader/line_number.h"
#include "src/pack_file/line_reader/text_line_reader.h"
#include "src/pack_file/line_reader/white_space.h"
#include "testing/pack_file_streams.h"

namespace marrowkit {
namespace {

using testing::eio_text;
using testing::failing_reader_of;
using testing::reader_of;

// Lines as "text" (or "text$" for the last item), errors as "!text".
std::vector<std::string> lines_of(TextLineReader reader) {
  // The loop runs until the reader reports its end, so an item after an error would show up in the
  // list.
  std::vector<std::string> out;
  while (auto item = reader.next()) {
    std::string line = *item ? std::string((*item)->text()) + ((*item)->is_last ? "$" : "") : std::string("!");
    if (!*item) line += item->error().text();
    out.push_back(std::move(line));
  }
  return out;
}

TEST(TextLineReader, CutsLinesAndChecksThem) {
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  const std::string too_long = "!max line length exceeded";
  const std::string not_utf8 = "!Unable to decode input as UTF8";
  const Case cases[] = {
      {"", {}},
      {"\n", {"$"}},
      {"\r", {"$"}},
      {"\r\n", {"$"}},
      {"a", {"a$"}},
      {"a\n", {"a$"}},
      {"a\r\nb", {"a", "b$"}},
      {"a\n\n", {"a", "$"}},
      // A lone CR ends a line as an LF does; a CR LF pair is one end.
      {"a\rb\rc\r", {"a", "b", "c$"}},
      {"a\r", {"a$"}},
      {"a\n\r", {"a", "$"}},
      {"a\n\r\r", {"a", "", "$"}},
      {"a\r\r\nb\rc", {"a", "", "b", "c$"}},
      {"a\rb\nc\r\nd\n\re", {"a", "b", "c", "d", "", "e$"}},
      {"\r\n\r\n\n\r", {"", "", "", "$"}},
      // The maximum here is 4 bytes, with the CR that ends the line.
      {"abcd\nabc\r\nabcd", {"abcd", "abc", "abcd$"}},
      {"abc\rabc\r\nabcd", {"abc", "abc", "abcd$"}},
      {"abcd\r\nx", {too_long}},
      {"abcd\rx", {too_long}},
      {"ab\nabcde", {"ab", too_long}},
      {"ab\nabcd\r", {"ab", too_long}},
      {"ab\rabcde\rc", {"ab", too_long}},
      {"ab\nabcdefghij\nc", {"ab", too_long}},
      {"\xC3\xA9\n\xFF\xFE\nz", {"\xC3\xA9", not_utf8}},
      {"ok\n\xE2\x82", {"ok", not_utf8}},
  };
  for (const Case& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{8192}}) {
      EXPECT_EQ(lines_of(TextLineReader(reader_of(c.input, piece), 4)), c.lines)
          << "input \"" << c.input << "\", pieces of " << piece;
    }
  }
}

TEST(TextLineReader, ReadErrorEndsTheLines) {
  // "a" carries no "$" because the error still follows it. The unfinished "b" is discarded when
  // the read fails.
  EXPECT_EQ(lines_of(TextLineReader(failing_reader_of("a\nb"), 100)),
            (std::vector<std::string>{"a", std::string("!").append(eio_text())}));
}

TEST(TextLineReader, LongLinesAcrossManyReads) {
  const std::string line(100000, 'x');
  EXPECT_EQ(lines_of(TextLineReader(reader_of(line + "\r\n" + line, 777), 100001)),
            (std::vector<std::string>{line, line + "$"}));
  EXPECT_EQ(lines_of(TextLineReader(reader_of(line + "\r" + line + "\r", 777), 100001)),
            (std::vector<std::string>{line, line + "$"}));
}

// The reader's first read fills 8192 bytes: a CR at its end and an LF at
// the start of the next read are one end, a CR before another CR is not.
TEST(TextLineReader, CarriageReturnAtTheEndOfARead) {
  const std::string line(8191, 'x');
  EXPECT_EQ(lines_of(TextLineReader(reader_of(line + "\r\ny\rz"), 100000)),
            (std::vector<std::string>{line, "y", "z$"}));
  EXPECT_EQ(lines_of(TextLineReader(reader_of(line + "\r\ry"), 100000)), (std::vector<std::string>{line, "", "y$"}));
  EXPECT_EQ(lines_of(TextLineReader(reader_of(line + "\r"), 100000)), (std::vector<std::string>{line + "$"}));
  // A read error after a line's CR leaves that line read.
  EXPECT_EQ(lines_of(TextLineReader(failing_reader_of("a\rb\r"), 100)),
            (std::vector<std::string>{"a", "b", std::string("!").append(eio_text())}));
}

TEST(LineNumber, PrintsUnknownAfterOverflow) {
  LineNumber line;
  EXPECT_EQ(line.text(), "1");
  line.advance();
  EXPECT_EQ(line.text(), "2");
  EXPECT_EQ(line.debug_text(), "LineNumber(Some(2))");

  // Advancing the largest value wraps it to 0, which the counter turns into an absent number; a
  // further call leaves it absent.
  LineNumber last(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(last.text(), "18446744073709551615");
  last.advance();
  EXPECT_EQ(last.text(), "unknown");
  EXPECT_EQ(last.debug_text(), "LineNumber(None)");
  last.advance();
  EXPECT_EQ(last.text(), "unknown");
}

TEST(TrimWhiteSpace, UsesTheUnicodeProperty) {
  EXPECT_EQ(trim_white_space(" \t\r\v\f say hi \n"), "say hi");
  EXPECT_EQ(trim_white_space("\xE3\x80\x80"
                             "a b"
                             "\xC2\xA0\xC2\x85"),
            "a b");  // U+3000, U+00A0, U+0085
  EXPECT_EQ(trim_white_space("\xEF\xBB\xBF"
                             "a"),
            "\xEF\xBB\xBF"
            "a");  // U+FEFF is no white space
  EXPECT_EQ(trim_white_space("\xE2\x80\x8B"
                             "a"),
            "\xE2\x80\x8B"
            "a");                                     // nor is U+200B
  EXPECT_EQ(trim_white_space(" \xE2\x80\xA8 "), "");  // U+2028
}

}  // namespace
}  // namespace marrowkit
