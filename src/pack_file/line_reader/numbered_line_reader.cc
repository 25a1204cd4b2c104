#include "src/pack_file/line_reader/numbered_line_reader.h"

#include <utility>

#include "src/pack_file/line_reader/byte_order_mark.h"

namespace marrowkit {

std::optional<NumberedLineReader::Item> NumberedLineReader::next() {
  auto item = lines_.next();
  if (!item) return std::nullopt;
  // The number is taken before the counter moves on, so the first line gets 1.
  const LineNumber number = next_number_;
  next_number_.advance();
  if (!*item) return std::unexpected(std::move(item->error()));
  // The mark stays in the line's text; the caller decides whether to skip it.
  const std::size_t byte_order_mark =
      number.value() == 1u && (*item)->text().starts_with(kUtf8ByteOrderMark) ? kUtf8ByteOrderMark.size() : 0;
  return NumberedLine{std::move(**item), number, byte_order_mark};
}

}  // namespace marrowkit
