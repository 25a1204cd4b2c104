// The line reader on any bytes, at small maximum line lengths and with the
// input in pieces of many sizes. The first byte is the maximum line length
// (255: the legacy language kind's 16384), the second picks the piece sizes
// and how often the rest is repeated (to reach lines longer than the
// reader's first buffer); the rest is the input. Property: the numbered
// lines, their last-item flags, the byte order mark and the error are
// those of a model that cuts the whole input at once.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "src/pack_file/line_reader/numbered_line_reader.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

using fuzz::check;

struct Lines {
  std::vector<std::vector<std::uint8_t>> lines;
  std::optional<LineReaderError::Kind> error;
};

// The lines of `text` cut at once, where Java's BufferedReader cuts them:
// at an LF, a CR LF pair or a lone CR.
Lines model(std::span<const std::uint8_t> text, std::size_t max_line_length) {
  Lines out;
  while (!text.empty()) {
    const auto end = std::ranges::find_if(text, [](std::uint8_t c) { return c == '\n' || c == '\r'; });
    const auto line = std::span<const std::uint8_t>(text.begin(), end);
    std::size_t end_size = 0;
    if (end != text.end()) end_size = *end == '\r' && end + 1 != text.end() && end[1] == '\n' ? 2 : 1;
    text = text.subspan(line.size() + end_size);
    if (line.size() + (end_size > 0 && *end == '\r' ? 1 : 0) > max_line_length) {
      out.error = LineReaderError::Kind::kMaxLineLengthExceeded;
      return out;
    }
    if (!is_valid_utf8(fuzz::as_text(line))) {
      out.error = LineReaderError::Kind::kInvalidUtf8;
      return out;
    }
    out.lines.emplace_back(line.begin(), line.end());
  }
  return out;
}

Lines read(std::span<const std::uint8_t> text, std::size_t max_line_length, std::vector<std::uint8_t> pieces) {
  NumberedLineReader reader(std::make_unique<fuzz::PiecewiseByteReader>(text, std::move(pieces)), max_line_length);
  Lines out;
  bool last_seen = false;
  while (auto item = reader.next()) {
    check(!out.error && !last_seen, "nothing follows an error or the last line");
    if (!*item) {
      out.error = item->error().kind();
      continue;
    }
    const NumberedLine& line = **item;
    check(line.number.value() == out.lines.size() + 1, "lines are numbered from 1");
    const bool marked = line.number.value() == 1u && line.line.text().starts_with("\xEF\xBB\xBF");
    check(line.byte_order_mark == (marked ? 3u : 0u), "line 1 tells its byte order mark");
    last_seen = line.line.is_last;
    out.lines.push_back(line.line.bytes);
  }
  check(out.error || out.lines.empty() || last_seen, "the last line says it is last");
  return out;
}

}  // namespace
}  // namespace marrowkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  if (size < 2) return 0;
  const std::size_t max_line_length = data[0] == 255 ? 16384 : data[0];
  const std::uint8_t pick = data[1];
  static constexpr std::size_t kRepeats[] = {1, 1, 1, 1, 2, 3, 16, 128};
  constexpr std::size_t kMaxText = 256 * 1024;
  std::vector<std::uint8_t> text;
  for (std::size_t i = 0; i < kRepeats[pick >> 5] && text.size() < kMaxText; ++i) {
    text.insert(text.end(), data + 2, data + size);
  }

  const Lines expected = model(text, max_line_length);
  const std::vector<std::uint8_t> pieces = {static_cast<std::uint8_t>(1 + (pick & 0x0F)), 1, 0,
                                            static_cast<std::uint8_t>(pick & 0x1F)};
  for (const auto& piece_sizes : {std::vector<std::uint8_t>{}, pieces}) {
    const Lines lines = read(text, max_line_length, piece_sizes);
    check(lines.error == expected.error, "the reader fails where the model does");
    check(lines.lines == expected.lines, "the reader's lines are the model's");
  }
  return 0;
}
