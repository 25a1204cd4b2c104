// The comment stripper on any bytes, under each of its eight settings.
// Properties: its output is that of a byte-at-a-time model of the comment
// syntax (each comment byte a space, a line comment ended by a line feed,
// kept, or a carriage return), it fails exactly where the model does, and
// JSON read through it is the JSON that the model's output reads as
// strictly (same value, or the same error at the same position).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/json/json_comment_stripper.h"
#include "src/json/json_reader.h"

namespace marrowkit {
namespace {

using fuzz::check;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Stripped {
  std::vector<std::uint8_t> bytes;  // up to the failure, if any
  bool failed = false;
};

// The comment syntax, one byte at a time.
Stripped model(std::span<const std::uint8_t> text, CommentSettings settings) {
  enum class S { kTop, kString, kEscape, kSlash, kBlock, kBlockStar, kLine };
  Stripped out;
  S s = S::kTop;
  for (const std::uint8_t c : text) {
    std::uint8_t kept = ' ';
    switch (s) {
      case S::kTop:
        if (c == '/') {
          s = S::kSlash;
        } else if (c == '#' && settings.hash_line_comments) {
          s = S::kLine;
        } else {
          if (c == '"') s = S::kString;
          kept = c;
        }
        break;
      case S::kString:
        if (c == '"') s = S::kTop;
        if (c == '\\') s = S::kEscape;
        kept = c;
        break;
      case S::kEscape:
        s = S::kString;
        kept = c;
        break;
      case S::kSlash:
        if (c == '/' && settings.slash_line_comments) {
          s = S::kLine;
        } else if (c == '*' && settings.block_comments) {
          s = S::kBlock;
        } else {
          out.failed = true;
          return out;
        }
        break;
      case S::kBlock:
        if (c == '*') s = S::kBlockStar;
        break;
      case S::kBlockStar:
        if (c == '/') s = S::kTop;
        if (c != '/' && c != '*') s = S::kBlock;
        break;
      case S::kLine:
        if (c == '\n') {
          s = S::kTop;
          kept = '\n';
        }
        if (c == '\r') s = S::kTop;
        break;
    }
    out.bytes.push_back(kept);
  }
  out.failed = s != S::kTop && s != S::kLine;
  return out;
}

Stripped strip(std::span<const std::uint8_t> text, CommentSettings settings) {
  JsonCommentStripper stripper(text, settings);
  Stripped out;
  for (;;) {
    const auto block = stripper.next_block();
    if (!block) {
      check(block.error().text() == json_comment_stripper_error().text(), "the stripper fails with its one error");
      out.failed = true;
      return out;
    }
    if (block->empty()) return out;
    out.bytes.insert(out.bytes.end(), block->begin(), block->end());
    check(out.bytes.size() <= text.size(), "the stripper hands out no more bytes than it got");
  }
}

bool same_result(const std::expected<JsonValue, JsonError>& a, const std::expected<JsonValue, JsonError>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (a) return *a == *b;
  return a.error().code() == b.error().code() && a.error().line() == b.error().line() &&
         a.error().column() == b.error().column();
}

}  // namespace
}  // namespace marrowkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  const std::span<const std::uint8_t> text(data, size);
  for (int bits = 0; bits < 8; ++bits) {
    const CommentSettings settings{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0};
    const Stripped expected = model(text, settings);
    const Stripped stripped = strip(text, settings);
    check(stripped.failed == expected.failed, "the stripper fails where the model does");
    check(stripped.bytes == expected.bytes, "the stripper's output is the model's");
  }

  std::span<const std::uint8_t> body = text;
  if (fuzz::as_text(text).starts_with(kByteOrderMark)) body = text.subspan(kByteOrderMark.size());
  const Stripped expected = model(body, CommentSettings{});
  if (expected.failed) return 0;
  const auto through_stripper = read_json_text(text, JsonSyntax::kWithComments);
  JsonSpanSource stripped(expected.bytes);
  const auto strict = read_json(stripped);
  check(same_result(through_stripper, strict), "JSON with comments reads as its stripped text does");
  return 0;
}
