/*
 * Builds the output bytes of kept lines, putting back the LF that the reader cut off unless the
 * line was the last.
 */
#include "src/pack_file/line_reader/kept_line.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace marrowkit {

SharedBytes kept_line(TextLine line, std::size_t skip) {
  std::vector<std::uint8_t> bytes = std::move(line.bytes);
  // `skip` must not exceed the line's length; 0 erases nothing.
  bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(skip));
  if (!line.is_last) bytes.push_back('\n');
  return SharedBytes(std::move(bytes));
}

SharedBytes kept_line_part(std::string_view part, bool is_last) {
  std::vector<std::uint8_t> bytes;
  // The extra byte leaves room for the LF.
  bytes.reserve(part.size() + 1);
  bytes.insert(bytes.end(), part.begin(), part.end());
  if (!is_last) bytes.push_back('\n');
  return SharedBytes(std::move(bytes));
}

}  // namespace marrowkit
