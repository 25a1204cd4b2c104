// PitchConverter: stretches a signal by `target_pitch` at the same
// sampling frequency, by windowed-sinc interpolation over a ring of the 32
// most recent source frames (initially silent). Each output frame advances
// the source by 1 / target_pitch frames, so the output has about
// target_pitch times as many frames as the source and its frequencies are
// divided by target_pitch: played back target_pitch times faster (as the
// game does for a sound's pitch), it sounds like the source.
//
// The interpolation point sits 16 frames behind the newest ring frame once
// the ring has filled: the output starts with the ring's silence and lags
// the source by about 16 frames, and the source frames still in the newer
// half of the ring when the source runs out are never reached.
#ifndef MARROWKIT_SRC_AUDIO_PITCH_CONVERTER_H_
#define MARROWKIT_SRC_AUDIO_PITCH_CONVERTER_H_

#include <array>
#include <cstddef>
#include <functional>

namespace marrowkit::audio {

// One frame of one or two channels (the second is unused for mono).
using Frame = std::array<float, 2>;

class PitchConverter {
 public:
  static constexpr std::size_t kRingFrames = 32;

  // `target_pitch` must be finite and positive (the processor bounds it to
  // 1/64 .. 64); `channels` is 1 or 2.
  PitchConverter(float target_pitch, std::size_t channels);

  // The next output frame; `next_source_frame` is called for each source
  // frame taken (none, one or several per output frame).
  template <typename NextSourceFrame>
  Frame next(NextSourceFrame&& next_source_frame) {
    while (position_ >= 1.0) {
      push(next_source_frame());
      position_ -= 1.0;
    }
    const Frame frame = interpolate(position_);
    position_ += step_;
    return frame;
  }

  // Whether the converter wants a source frame before its next output
  // frame: with an exhausted source, the converter is exhausted then.
  bool needs_source_frame() const {
    return position_ >= 1.0;
  }

 private:
  void push(const Frame& frame);
  Frame interpolate(double x) const;
  // The ring frame at `index`, counted from the oldest (0) to the newest.
  const Frame& ring_frame(std::size_t index) const {
    return ring_[(oldest_ + index) % kRingFrames];
  }

  std::array<Frame, kRingFrames> ring_{};
  std::size_t oldest_ = 0;
  std::size_t fill_ = 0;
  double position_ = 0.0;
  double step_;
  std::size_t channels_;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_PITCH_CONVERTER_H_
