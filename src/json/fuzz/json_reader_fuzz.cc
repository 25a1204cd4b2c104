// The JSON reader on any bytes. Properties: reading the text handed out in
// small blocks gives what reading it whole gives (the same value, or the
// same error at the same position); a value read back from its compact or
// pretty form is the same value, and its compact form is a fixed point;
// text that reads strictly reads the same through the comment stripper.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace marrowkit {
namespace {

using fuzz::check;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Hands out the bytes in blocks of 1 to 16 bytes, each in a buffer of its
// own that dies at the next call, so a reader that keeps a block too long
// reads freed memory.
class SmallBlockSource final : public JsonByteSource {
 public:
  explicit SmallBlockSource(std::span<const std::uint8_t> bytes) : bytes_(bytes), state_(bytes.size() * 2654435761u) {}

  std::expected<std::span<const std::uint8_t>, IoError> next_block() override {
    state_ = state_ * 6364136223846793005u + 1442695040888963407u;
    const std::size_t size = std::min<std::size_t>(bytes_.size(), 1 + (state_ >> 60));
    block_ = std::make_unique<std::uint8_t[]>(size);
    if (size > 0) std::memcpy(block_.get(), bytes_.data(), size);
    bytes_ = bytes_.subspan(size);
    return std::span<const std::uint8_t>(block_.get(), size);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t state_;
  std::unique_ptr<std::uint8_t[]> block_;
};

bool same_error(const JsonError& a, const JsonError& b) {
  return a.code() == b.code() && a.line() == b.line() && a.column() == b.column() && a.text() == b.text();
}

std::vector<std::uint8_t> written(const JsonValue& value, JsonStyle style) {
  std::vector<std::uint8_t> out;
  write_json(value, style, out);
  return out;
}

}  // namespace
}  // namespace marrowkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  const std::span<const std::uint8_t> text(data, size);
  const auto whole = read_json_text(text, JsonSyntax::kStrict);

  std::span<const std::uint8_t> after_mark = text;
  if (fuzz::as_text(text).starts_with(kByteOrderMark)) after_mark = text.subspan(kByteOrderMark.size());
  SmallBlockSource blocks(after_mark);
  const auto in_blocks = read_json(blocks);
  check(whole.has_value() == in_blocks.has_value(), "reading in blocks succeeds as reading whole does");
  if (!whole) {
    check(same_error(whole.error(), in_blocks.error()), "reading in blocks fails as reading whole does");
    return 0;
  }
  check(*whole == *in_blocks, "reading in blocks gives the value read whole");

  const std::vector<std::uint8_t> compact = written(*whole, JsonStyle::kCompact);
  const auto compact_read = read_json_text(compact, JsonSyntax::kStrict);
  check(compact_read.has_value() && *compact_read == *whole, "the compact form reads back as the same value");
  check(written(*compact_read, JsonStyle::kCompact) == compact, "the compact form is a fixed point");

  const auto pretty_read = read_json_text(written(*whole, JsonStyle::kPretty), JsonSyntax::kStrict);
  check(pretty_read.has_value() && *pretty_read == *whole, "the pretty form reads back as the same value");

  const auto with_comments = read_json_text(text, JsonSyntax::kWithComments);
  check(with_comments.has_value() && *with_comments == *whole, "strict JSON reads the same with comments allowed");
  return 0;
}
