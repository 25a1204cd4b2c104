// FftResampler: a synchronous resampler that takes fixed chunks of frames
// and converts them to another sampling frequency in the frequency domain.
//
// With g the greatest common divisor of the two frequencies, a transform
// takes n_in = k * (input / g) input frames and gives n_out = k * (output
// / g) output frames, k being the ceiling of (chunk / sub_chunks) / (input
// / g), computed in 32-bit floats. A transform zero-pads its n_in frames to
// 2 n_in, multiplies their spectrum by an anti-aliasing low-pass filter (a
// windowed sinc of n_in taps), keeps the bins below the output's Nyquist
// frequency and transforms back at 2 n_out; the first half plus the
// previous transform's second half is the output, the second half is kept
// for the next one. Frames of a chunk that do not fill a transform wait
// for the next chunk, so the number of output frames varies from chunk to
// chunk and can be 0. The filter delays the signal by about n_in / 2 input
// frames.
//
// Transform plans are made under a process-wide lock (FFTW's planner is
// not thread-safe); a resampler itself is used by one thread.
#ifndef MARROWKIT_SRC_AUDIO_FFT_RESAMPLER_H_
#define MARROWKIT_SRC_AUDIO_FFT_RESAMPLER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <vector>

#include "src/audio/resample_error.h"

namespace marrowkit::audio {

class FftResampler {
 public:
  // The largest transform made, in input frames (the processor's bound on
  // sampling frequencies keeps far below it).
  static constexpr std::size_t kMaximumTransformFrames = std::size_t{1} << 24;

  // Fails for a frequency of 0, a chunk or channel count of 0, more sub
  // chunks than chunk frames, transforms above the maximum, or a plan FFTW
  // cannot make.
  static std::expected<FftResampler, ResampleError> create(std::uint32_t input_frequency,
                                                           std::uint32_t output_frequency, std::size_t chunk_frames,
                                                           std::size_t sub_chunks, std::size_t channels);
  FftResampler(FftResampler&&) noexcept;
  FftResampler& operator=(FftResampler&&) noexcept;
  ~FftResampler();

  std::size_t transform_input_frames() const;
  std::size_t transform_output_frames() const;
  // The most output frames one chunk can give.
  std::size_t maximum_output_frames() const;

  // Resamples one chunk: one buffer per channel, each of exactly the chunk
  // size (else InternalError). Returns the output frame count n, 0 or
  // more; output(c) holds channel c's n frames until the next call.
  std::size_t process(std::span<const std::span<const float>> chunk);
  std::span<const float> output(std::size_t channel) const;

 private:
  struct State;
  explicit FftResampler(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace marrowkit::audio

#endif  // MARROWKIT_SRC_AUDIO_FFT_RESAMPLER_H_
