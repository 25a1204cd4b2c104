// ParseOptions: what a parse assumes about a source that does not say it.
#ifndef MARROWKIT_SRC_GLSL_PARSE_OPTIONS_H_
#define MARROWKIT_SRC_GLSL_PARSE_OPTIONS_H_

#include <cstdint>

namespace marrowkit::glsl {

struct ParseOptions {
  // The GLSL version of a source without a #version directive. It decides
  // which words are keywords (`sample` is a name below 400) and the value of
  // __VERSION__.
  std::uint32_t default_version = 110;
  // The source number of the text of a parse without preprocessing. A
  // Preprocessor numbers its sources from 0, far below this.
  std::uint32_t source_number = 0x8000'0000;
  // Vulkan semantics: the macro VULKAN is defined as 100.
  bool vulkan_semantics = false;
};

}  // namespace marrowkit::glsl

#endif  // MARROWKIT_SRC_GLSL_PARSE_OPTIONS_H_
