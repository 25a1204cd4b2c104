#include "src/json/json_comment_stripper.h"

#include <array>

namespace marrowkit {
namespace {

// The longest run of spaces one call can return; a longer comment comes out over several calls.
constexpr std::size_t kSpaceRunLength = 4096;

constexpr std::array<std::uint8_t, kSpaceRunLength> make_spaces() {
  std::array<std::uint8_t, kSpaceRunLength> spaces{};
  for (std::uint8_t& byte : spaces) byte = ' ';
  return spaces;
}
constexpr std::array<std::uint8_t, kSpaceRunLength> kSpaces = make_spaces();

// The bytes outside strings that may change the state.
constexpr std::array<bool, 256> make_top_stops() {
  std::array<bool, 256> stops{};
  stops['/'] = true;
  stops['#'] = true;
  stops['"'] = true;
  return stops;
}
constexpr std::array<bool, 256> kTopStops = make_top_stops();

}  // namespace

IoError json_comment_stripper_error() {
  return IoError::custom(IoErrorKind::kInvalidData, "invalid data");
}

std::expected<std::span<const std::uint8_t>, IoError> JsonCommentStripper::next_block() {
  const std::uint8_t* const data = bytes_.data();
  const std::size_t size = bytes_.size();

  // A run of kept bytes: everything up to the next comment outside strings.
  if (state_ == State::kTop || state_ == State::kInString || state_ == State::kStringEscape) {
    const std::size_t start = position_;
    std::size_t i = position_;
    State state = state_;
    while (i < size) {
      if (state == State::kTop) {
        while (i < size && !kTopStops[data[i]]) ++i;
        if (i == size) break;
        const std::uint8_t c = data[i];
        if (c == '/' || (c == '#' && settings_.hash_line_comments)) break;
        if (c == '"') state = State::kInString;
        ++i;
      } else if (state == State::kInString) {
        while (i < size && data[i] != '"' && data[i] != '\\') ++i;
        if (i == size) break;
        state = data[i] == '"' ? State::kTop : State::kStringEscape;
        ++i;
      } else {
        state = State::kInString;
        ++i;
      }
    }
    state_ = state;
    position_ = i;
    if (i > start) return bytes_.subspan(start, i - start);
  }

  // A run of blanked bytes: the comment that starts or continues here.
  std::size_t blanks = 0;
  while (position_ < size && blanks < kSpaceRunLength) {
    const std::uint8_t c = data[position_];
    bool blank = true;
    switch (state_) {
      case State::kTop:
        if (c == '/') {
          state_ = State::kAfterSlash;
        } else if (c == '#' && settings_.hash_line_comments) {
          state_ = State::kInLineComment;
        } else {
          blank = false;
        }
        break;
      case State::kAfterSlash:
        if (c == '/' && settings_.slash_line_comments) {
          state_ = State::kInLineComment;
        } else if (c == '*' && settings_.block_comments) {
          state_ = State::kInBlockComment;
        } else if (blanks > 0) {
          // Hand out the blanked "/" first; the error takes this byte's place.
          return std::span(kSpaces).first(blanks);
        } else {
          return std::unexpected(json_comment_stripper_error());
        }
        break;
      case State::kInBlockComment:
        if (c == '*') state_ = State::kMaybeBlockCommentEnd;
        break;
      case State::kMaybeBlockCommentEnd:
        if (c == '/') {
          state_ = State::kTop;
        } else if (c != '*') {
          state_ = State::kInBlockComment;
        }
        break;
      case State::kInLineComment:
        // A lone CR ends a line too. It is blanked like the CR of a CR LF
        // pair, whose LF then comes out in kTop.
        if (c == '\n') {
          state_ = State::kTop;
          blank = false;
        } else if (c == '\r') {
          state_ = State::kTop;
        }
        break;
      case State::kInString:
      case State::kStringEscape:
        blank = false;
        break;
    }
    if (!blank) break;
    ++position_;
    ++blanks;
  }
  if (blanks > 0) return std::span(kSpaces).first(blanks);
  if (position_ < size) return next_block();  // a kept byte follows the comment

  // The end of input.
  if (state_ == State::kTop || state_ == State::kInLineComment) return std::span<const std::uint8_t>();
  return std::unexpected(json_comment_stripper_error());
}

}  // namespace marrowkit
