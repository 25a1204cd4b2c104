/*
 * Solves the header's cost formula for the iteration count, with the budget computed once at
 * construction.
 */
#include "src/pressle_zip/zopfli_iteration_model.h"

#include <algorithm>
#include <cmath>

namespace marrowkit {
namespace {

constexpr float kCostPerIteration = 0.004381402f;
constexpr float kFixedCost = 0.035055663f;

}  // namespace

ZopfliIterationModel::ZopfliIterationModel(std::uint8_t base_iterations)
    : budget_(16.0f * (kCostPerIteration * static_cast<float>(base_iterations) + kFixedCost)),
      size_exponent_(0.8333333f) {}

int ZopfliIterationModel::iterations(std::uint32_t uncompressed_size) const {
  const auto d = static_cast<float>(
      std::pow(static_cast<double>(uncompressed_size) * 1.52587890625e-05, static_cast<double>(size_exponent_)));
  // A size of 0 gives d = 0 and n infinite, which the clamp turns into 20.
  float n = (budget_ - kFixedCost * d) / (kCostPerIteration * d);
  n = std::clamp(n, 1.0f, 20.0f);
  // Makes the truncating cast round to nearest: 7.6 becomes about 8.1, then 8.
  n += std::copysign(0.49999997f, n);
  return static_cast<int>(n);
}

}  // namespace marrowkit
