// concat: one string from several pieces of text, for messages. (GCC 12
// warns falsely about "literal" + std::string chains.) Internal to the GLSL
// library.
#ifndef MARROWKIT_SRC_GLSL_CONCAT_H_
#define MARROWKIT_SRC_GLSL_CONCAT_H_

#include <string>
#include <string_view>

namespace marrowkit::glsl {

template <typename... Parts>
std::string concat(const Parts&... parts) {
  std::string out;
  out.reserve((std::string_view(parts).size() + ...));
  (out.append(std::string_view(parts)), ...);
  return out;
}

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_CONCAT_H_
