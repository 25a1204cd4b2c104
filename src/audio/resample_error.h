// ResampleError: why the FFT resampler could not be set up for a pair of
// sampling frequencies. Its text is a complete sentence without a final
// full stop.
#ifndef MARROWKIT_SRC_AUDIO_RESAMPLE_ERROR_H_
#define MARROWKIT_SRC_AUDIO_RESAMPLE_ERROR_H_

#include <string>
#include <utility>

namespace marrowkit::audio {

class ResampleError {
 public:
  explicit ResampleError(std::string text) : text_(std::move(text)) {}

  const std::string& text() const {
    return text_;
  }

  friend bool operator==(const ResampleError&, const ResampleError&) = default;

 private:
  std::string text_;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_RESAMPLE_ERROR_H_
