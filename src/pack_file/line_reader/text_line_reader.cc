/*
 * Pulls bytes through a sliding buffer and cuts them into checked lines. next() hands out the item
 * fetched by the previous call and reads the one after it, which settles is_last. read_item()
 * searches the unread bytes and calls fill() only when they hold no line end and are still within
 * the limit. Once finished_ is set, read_item() gives nullopt.
 */
#include "src/pack_file/line_reader/text_line_reader.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <utility>

#include "src/util/utf8.h"

namespace marrowkit {
namespace {

constexpr std::size_t kReadSize = 8192;

std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

TextLineReader::TextLineReader(std::unique_ptr<ByteReader> reader, std::size_t max_line_length)
    : reader_(std::move(reader)), max_line_length_(max_line_length), buffer_(kReadSize) {}

std::optional<TextLineReader::Item> TextLineReader::next() {
  auto current = look_ahead_ ? std::move(*look_ahead_) : read_item();
  look_ahead_.reset();
  if (!current) return std::nullopt;
  // An error returns before the look-ahead; finished_ is already set, so the following call gives
  // nullopt.
  if (!*current) return std::unexpected(std::move(current->error()));
  look_ahead_.emplace(read_item());
  return TextLine{std::move(**current), !look_ahead_->has_value()};
}

TextLineReader::RawItem TextLineReader::read_item() {
  if (finished_) return std::nullopt;
  // The line of `length` bytes at the read position, `consumed` bytes with
  // its end.
  const auto take_line = [&](std::size_t length,
                             std::size_t consumed) -> std::expected<std::vector<std::uint8_t>, LineReaderError> {
    const std::uint8_t* begin = buffer_.data() + start_;
    start_ += consumed;
    if (!is_valid_utf8(as_text(begin, length))) {
      finished_ = true;
      return std::unexpected(LineReaderError::invalid_utf8());
    }
    // Copied out, since fill() moves the buffered bytes and may reallocate the buffer.
    return std::vector<std::uint8_t>(begin, begin + length);
  };
  const auto too_long = [&]() -> RawItem {
    finished_ = true;
    return std::unexpected(LineReaderError::max_line_length_exceeded());
  };
  for (;;) {
    const std::size_t available = end_ - start_;
    // The flag stays set while the buffer is empty: with "a\r" in one read and "\nb" in the next,
    // the LF is still dropped and the lines are "a" and "b".
    if (skip_line_feed_ && available > 0) {
      skip_line_feed_ = false;
      if (buffer_[start_] == '\n') {
        ++start_;
        continue;
      }
    }
    // A line may hold at most max_line_length_ bytes with the CR that ends
    // it, so its end must lie within the first max_line_length_ + 1 bytes.
    const std::size_t limit = start_ + std::min(available, max_line_length_ + 1);
    const std::size_t lf = line_feed_.find(buffer_.data(), start_, limit);
    const std::size_t cr = carriage_return_.find(buffer_.data(), start_, limit);
    // Both searches return limit when they find nothing. With a maximum of 4, "abcd\n" passes,
    // while "abcd\r" has its CR at offset 4 and is too long.
    if (cr < lf) {
      if (cr - start_ == max_line_length_) return too_long();
      // An LF right after the CR, perhaps not read yet, ends the same line.
      skip_line_feed_ = true;
      return take_line(cr - start_, cr - start_ + 1);
    }
    if (lf < limit) return take_line(lf - start_, lf - start_ + 1);
    if (available > max_line_length_) return too_long();
    if (input_ended_) {
      finished_ = true;
      if (available == 0) return std::nullopt;
      return take_line(available, available);
    }
    auto more = fill();
    if (!more) {
      finished_ = true;
      return std::unexpected(LineReaderError::io(std::move(more.error())));
    }
    if (!*more) input_ended_ = true;
  }
}

std::expected<bool, IoError> TextLineReader::fill() {
  if (start_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + start_, end_ - start_);
    // The search offsets count from the buffer's start, so they must move with the bytes.
    line_feed_.shift(start_);
    carriage_return_.shift(start_);
    end_ -= start_;
    start_ = 0;
  }
  // Keeps at least 4096 bytes free, as a read into an empty span would give 0 and pass for the end
  // of input. A full 8192 grows to 16384.
  if (buffer_.size() - end_ < kReadSize / 2) buffer_.resize(buffer_.size() + std::max(buffer_.size(), kReadSize));
  auto got = reader_->read(std::span(buffer_).subspan(end_));
  if (!got) return std::unexpected(std::move(got.error()));
  end_ += *got;
  return *got > 0;
}

}  // namespace marrowkit
