// DecodedSampleSource: the decoded signal of a sound file, frame by frame,
// as the signal conditioning pulls it. A subclass decodes a block at a time
// (refill) and points the source at the block's samples; the frame calls
// themselves are inline.
//
// At the end of the input, or at the first error, a source yields one
// silent frame and reports itself exhausted from then on; later calls
// yield silent frames without decoding. Errors are kept by the subclass
// and looked at after the signal has been consumed.
#ifndef MARROWKIT_SRC_AUDIO_DECODED_SAMPLE_SOURCE_H_
#define MARROWKIT_SRC_AUDIO_DECODED_SAMPLE_SOURCE_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace marrowkit::audio {

class DecodedSampleSource {
 public:
  virtual ~DecodedSampleSource() = default;

  // The input's channel count (1 or 2 once checked) and sampling frequency
  // in Hz, as its header gives them.
  virtual std::uint8_t channels() const = 0;
  virtual std::uint32_t sampling_frequency() const = 0;

  // The first channel's sample of the next frame.
  float next_mono_frame() {
    if (!frame_available()) return 0.0f;
    const float sample = first_[offset_];
    advance();
    return sample;
  }
  // The first two channels' samples of the next frame (the source must
  // have two channels).
  std::array<float, 2> next_stereo_frame() {
    if (!frame_available()) return {0.0f, 0.0f};
    const std::array<float, 2> frame = {first_[offset_], second_[offset_]};
    advance();
    return frame;
  }
  bool exhausted() const {
    return exhausted_;
  }

 protected:
  // Decodes the next block and calls set_block, or returns false at the end
  // of the input or on an error (which the subclass keeps).
  virtual bool refill() = 0;

  // The next `frames` frames: channel 0's samples start at `first`, channel
  // 1's at `second` (equal to `first` for mono), each `stride` floats
  // apart. Valid until the next refill.
  void set_block(const float* first, const float* second, std::size_t stride, std::size_t frames) {
    first_ = first;
    second_ = second;
    stride_ = stride;
    offset_ = 0;
    frames_left_ = frames;
  }

 private:
  bool frame_available() {
    while (frames_left_ == 0) {
      if (exhausted_ || !refill()) {
        exhausted_ = true;
        frames_left_ = 0;
        return false;
      }
    }
    return true;
  }
  void advance() {
    offset_ += stride_;
    --frames_left_;
  }

  const float* first_ = nullptr;
  const float* second_ = nullptr;
  std::size_t stride_ = 0;
  std::size_t offset_ = 0;
  std::size_t frames_left_ = 0;
  bool exhausted_ = false;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_DECODED_SAMPLE_SOURCE_H_
