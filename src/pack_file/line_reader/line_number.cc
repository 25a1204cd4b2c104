/*
 * Prints the counter for messages and for debugging, with a word of its own for a number that is
 * absent.
 */
#include "src/pack_file/line_reader/line_number.h"

namespace marrowkit {

std::string LineNumber::text() const {
  return number_ ? std::to_string(*number_) : "unknown";
}

std::string LineNumber::debug_text() const {
  return number_ ? "LineNumber(Some(" + std::to_string(*number_) + "))" : "LineNumber(None)";
}

}  // namespace marrowkit
