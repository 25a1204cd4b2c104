// ZopfliIterationModel: how many Zopfli iterations an entry gets from its
// size. Compressing s bytes with n iterations is taken to cost about
// (0.004381402 n + 0.035055663) (s / 65536)^(5/6), and every entry may
// spend 16 times what the base iterations cost on 64 KiB; the count is
// clamped to 1..20. All of it is single precision, computed in a fixed
// order, so every machine picks the same counts (the build disables
// floating-point contraction).
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_ZOPFLI_ITERATION_MODEL_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_ZOPFLI_ITERATION_MODEL_H_

#include <cstdint>

namespace marrowkit {

class ZopfliIterationModel {
 public:
  explicit ZopfliIterationModel(std::uint8_t base_iterations);

  // 1 to 20 for an entry of `uncompressed_size` bytes.
  int iterations(std::uint32_t uncompressed_size) const;

 private:
  float budget_;
  float size_exponent_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_ZOPFLI_ITERATION_MODEL_H_
