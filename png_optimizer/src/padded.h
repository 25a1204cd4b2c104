// Text padded with spaces on the right, for the columns of log lines.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_PADDED_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_PADDED_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace ferncrest {

inline std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_PADDED_H_
