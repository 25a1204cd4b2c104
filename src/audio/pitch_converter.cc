#include "src/audio/pitch_converter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marrowkit::audio {

PitchConverter::PitchConverter(float target_pitch, std::size_t channels)
    : step_(1.0 / static_cast<double>(target_pitch)), channels_(channels) {}

void PitchConverter::push(const Frame& frame) {
  ring_[oldest_] = frame;
  oldest_ = (oldest_ + 1) % kRingFrames;
  if (fill_ < kRingFrames / 2) ++fill_;
}

// The frame at fraction x between ring frames f and f + 1 (f the fill
// count): m neighbours on the older side, at distances x, x + 1, ..., and
// up to m on the newer side, at 1 - x, 2 - x, ... (the ring holds 15 past
// frame f + 1 once it has filled). A neighbour at distance d weighs
// sinc(pi d) times the window 0.5 + 0.5 cos(pi d / (p + m)), p being x on
// the older side and 1 - x on the newer.
Frame PitchConverter::interpolate(double x) const {
  const std::size_t f = fill_;
  const std::size_t m = f >= 15 ? 16 : f + 1;
  // sin(pi (p + n)) = (-1)^n sin(pi p), and sin(pi (1 - x)) = sin(pi x):
  // one sine serves every neighbour. The window's cosines are stepped by
  // rotation, angle theta = pi / (p + m) per neighbour.
  const double sine = std::sin(std::numbers::pi * x);
  Frame sum = {0.0f, 0.0f};
  const auto side = [&](double p, std::size_t count, auto&& index_of) {
    const double theta = std::numbers::pi / (p + static_cast<double>(m));
    const double cos_step = std::cos(theta);
    const double sin_step = std::sin(theta);
    double window_cos = std::cos(p * theta);
    double window_sin = std::sin(p * theta);
    double sign = 1.0;
    for (std::size_t n = 0; n < count; ++n) {
      const double a = std::numbers::pi * (p + static_cast<double>(n));
      const double sinc = a == 0.0 ? 1.0 : sign * sine / a;
      const double weight = sinc * (0.5 + 0.5 * window_cos);
      const Frame& frame = ring_frame(index_of(n));
      for (std::size_t c = 0; c < channels_; ++c) {
        sum[c] += static_cast<float>(weight * static_cast<double>(frame[c]));
      }
      const double next_cos = window_cos * cos_step - window_sin * sin_step;
      window_sin = window_sin * cos_step + window_cos * sin_step;
      window_cos = next_cos;
      sign = -sign;
    }
  };
  side(x, m, [f](std::size_t n) { return f - n; });
  side(1.0 - x, std::min(m, kRingFrames - 1 - f), [f](std::size_t n) { return f + 1 + n; });
  return sum;
}

}  // namespace marrowkit::audio
