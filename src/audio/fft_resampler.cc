/*
 * Changes the sampling rate of a signal by overlap-add in the frequency domain. create() sizes the
 * transforms, plans them and runs the forward plan once to get the filter's spectrum. process()
 * appends each chunk to the frames left from earlier ones and calls State::transform() for every
 * full n_in frames. The transform arrays are shared by the channels, which therefore take turns,
 * while waiting frames, overlap and output are kept per channel. Chunks must arrive in signal
 * order, since each result builds on the one before.
 */
#include "src/audio/fft_resampler.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <mutex>
#include <numbers>
#include <numeric>
#include <string>

#include "src/util/internal_error.h"

namespace marrowkit::audio {
namespace {

// FFTW's planner (plan creation and destruction) is not thread-safe;
// executing a plan is.
std::mutex& planner_mutex() {
  static std::mutex mutex;
  return mutex;
}

template <typename T>
struct FftwDeleter {
  // Memory from fftwf_malloc must go back through fftwf_free; the default delete[] would not match
  // it.
  void operator()(T* pointer) const {
    fftwf_free(pointer);
  }
};
template <typename T>
using FftwArray = std::unique_ptr<T[], FftwDeleter<T>>;

template <typename T>
FftwArray<T> fftw_array(std::size_t count) {
  // Gives null on failure, which create() checks for all its arrays. The contents start
  // uninitialised.
  return FftwArray<T>(static_cast<T*>(fftwf_malloc(count * sizeof(T))));
}

// The low-pass filter's taps: a sinc with its cutoff just below the lower
// of the two Nyquist frequencies, under a 4-term Blackman-Harris window,
// with unit gain at 0 Hz.
std::vector<double> low_pass_taps(std::size_t taps, std::size_t n_in, std::size_t n_out) {
  // Cutoff in units of the input's Nyquist frequency. The window's main
  // lobe spreads the transition over about 8 / taps on either side: place
  // the cutoff so that the stop band begins near the output's Nyquist.
  const double band = static_cast<double>(std::min(n_in, n_out)) / static_cast<double>(n_in);
  // From 1024 input to 512 output frames, band is 0.5 and the cutoff 0.5 - 8 / 1024, about 0.492.
  // The lower limit of half the band serves short filters: with 8 taps the difference would be
  // -0.5, so 0.25 is used.
  const double cutoff = std::max(band * 0.5, band - 8.0 / static_cast<double>(taps));
  const double centre = static_cast<double>(taps - 1) / 2.0;
  std::vector<double> h(taps);
  double sum = 0.0;
  for (std::size_t k = 0; k < taps; ++k) {
    const double t = static_cast<double>(k) - centre;
    const double a = std::numbers::pi * cutoff * t;
    // An odd number of taps has one exactly at the centre, where sin(a) / a would be 0 / 0; its
    // limit is 1. With an even number the centre falls between two taps.
    const double sinc = a == 0.0 ? 1.0 : std::sin(a) / a;
    const double phase = 2.0 * std::numbers::pi * static_cast<double>(k) / static_cast<double>(taps - 1);
    const double window =
        0.35875 - 0.48829 * std::cos(phase) + 0.14128 * std::cos(2.0 * phase) - 0.01168 * std::cos(3.0 * phase);
    h[k] = sinc * window;
    sum += h[k];
  }
  for (double& tap : h) tap /= sum;
  return h;
}

}  // namespace

// The plans hold the addresses of the four FFTW arrays, so these must not be replaced while the
// plans live. Moving a resampler moves only the pointer to its State and leaves them in place.
struct FftResampler::State {
  std::size_t n_in = 0;
  std::size_t n_out = 0;
  std::size_t chunk = 0;
  std::size_t maximum_output = 0;
  // Frames waiting at the front of every pending buffer, fewer than n_in between calls. One count
  // is enough because all channels advance together.
  std::size_t saved = 0;
  std::size_t last_output = 0;
  fftwf_plan forward = nullptr;
  fftwf_plan inverse = nullptr;
  FftwArray<float> time_in;
  FftwArray<fftwf_complex> spectrum;
  FftwArray<fftwf_complex> output_spectrum;
  FftwArray<float> time_out;
  std::vector<std::complex<float>> filter;
  // Per channel: input frames waiting for a transform, the second half of
  // the last transform, and the last chunk's output.
  std::vector<std::vector<float>> pending;
  std::vector<std::vector<float>> overlap;
  std::vector<std::vector<float>> output;

  State() = default;
  State(const State&) = delete;
  State& operator=(const State&) = delete;
  ~State() {
    // Destroying a plan needs the same lock as making one. This body runs before the members are
    // destroyed, so the plans go before their arrays.
    const std::lock_guard lock(planner_mutex());
    if (forward != nullptr) fftwf_destroy_plan(forward);
    if (inverse != nullptr) fftwf_destroy_plan(inverse);
  }

  // One transform: n_in frames of `input` to n_out frames of `result`.
  void transform(const float* input, float* result, std::vector<float>& carry) {
    std::memcpy(time_in.get(), input, n_in * sizeof(float));
    // Filtering n_in frames with n_in taps gives 2 n_in - 1 samples. The padding makes room for
    // them; without it the tail would wrap round onto the start.
    std::fill(time_in.get() + n_in, time_in.get() + 2 * n_in, 0.0f);
    fftwf_execute(forward);
    // From 1024 to 512 frames this keeps bins 0 to 511 and clears bin 512. From 512 to 1024 it
    // keeps all 513 input bins and clears 513 to 1024.
    const std::size_t kept = std::min(n_in + 1, n_out);
    for (std::size_t k = 0; k < kept; ++k) {
      const std::complex<float> value = std::complex<float>(spectrum[k][0], spectrum[k][1]) * filter[k];
      output_spectrum[k][0] = value.real();
      output_spectrum[k][1] = value.imag();
    }
    // Cleared on every call, because FFTW's complex-to-real transform may overwrite its input.
    for (std::size_t k = kept; k <= n_out; ++k) {
      output_spectrum[k][0] = 0.0f;
      output_spectrum[k][1] = 0.0f;
    }
    fftwf_execute(inverse);
    // The old carry must be added before the next line replaces it with this transform's second
    // half.
    for (std::size_t i = 0; i < n_out; ++i) result[i] = time_out[i] + carry[i];
    std::memcpy(carry.data(), time_out.get() + n_out, n_out * sizeof(float));
  }
};

FftResampler::FftResampler(std::unique_ptr<State> state) : state_(std::move(state)) {}
FftResampler::FftResampler(FftResampler&&) noexcept = default;
FftResampler& FftResampler::operator=(FftResampler&&) noexcept = default;
FftResampler::~FftResampler() = default;

std::expected<FftResampler, ResampleError> FftResampler::create(std::uint32_t input_frequency,
                                                                std::uint32_t output_frequency,
                                                                std::size_t chunk_frames, std::size_t sub_chunks,
                                                                std::size_t channels) {
  if (input_frequency == 0 || output_frequency == 0) {
    return std::unexpected(ResampleError("Cannot resample from " + std::to_string(input_frequency) + " Hz to " +
                                         std::to_string(output_frequency) + " Hz"));
  }
  if (chunk_frames == 0 || sub_chunks == 0 || sub_chunks > chunk_frames || channels == 0) {
    return std::unexpected(ResampleError("Invalid chunk of " + std::to_string(chunk_frames) + " frames in " +
                                         std::to_string(sub_chunks) + " sub-chunks for " + std::to_string(channels) +
                                         " channels"));
  }
  // From 44100 to 48000 Hz, g is 300 and the steps are 147 and 160. Whole multiples of these steps
  // keep the ratio of the two rates exact.
  const std::uint32_t g = std::gcd(input_frequency, output_frequency);
  const std::size_t input_step = input_frequency / g;
  const std::size_t output_step = output_frequency / g;
  const float sub_chunk = static_cast<float>(chunk_frames / sub_chunks);
  // For 1024 frames in 2 sub-chunks, 512 / 147 is about 3.48 and rounds up to 4, so at those rates
  // n_in is 588 and n_out 640.
  const auto count = static_cast<std::size_t>(std::ceil(sub_chunk / static_cast<float>(input_step)));
  std::size_t n_in = 0;
  std::size_t n_out = 0;
  // The limit also keeps 2 * n_in and 2 * n_out within the int that FFTW's planner takes.
  if (__builtin_mul_overflow(count, input_step, &n_in) || __builtin_mul_overflow(count, output_step, &n_out) ||
      n_in > kMaximumTransformFrames || n_out > kMaximumTransformFrames) {
    return std::unexpected(ResampleError("Resampling from " + std::to_string(input_frequency) + " Hz to " +
                                         std::to_string(output_frequency) + " Hz needs transforms too large to make"));
  }

  auto state = std::make_unique<State>();
  State& s = *state;
  s.n_in = n_in;
  s.n_out = n_out;
  s.chunk = chunk_frames;
  // At most n_in - 1 frames wait when a chunk arrives. With n_in 588, n_out 640 and chunks of
  // 1024, that is 1611 frames, or 2 full transforms and 1280 output frames.
  s.maximum_output = (n_in - 1 + chunk_frames) / n_in * n_out;
  s.time_in = fftw_array<float>(2 * n_in);
  s.spectrum = fftw_array<fftwf_complex>(n_in + 1);
  s.output_spectrum = fftw_array<fftwf_complex>(n_out + 1);
  s.time_out = fftw_array<float>(2 * n_out);
  if (!s.time_in || !s.spectrum || !s.output_spectrum || !s.time_out) throw std::bad_alloc();
  {
    // The lock must end with this block: the error return below destroys the State, whose
    // destructor takes the same mutex and would deadlock.
    const std::lock_guard lock(planner_mutex());
    s.forward = fftwf_plan_dft_r2c_1d(static_cast<int>(2 * n_in), s.time_in.get(), s.spectrum.get(), FFTW_ESTIMATE);
    s.inverse =
        fftwf_plan_dft_c2r_1d(static_cast<int>(2 * n_out), s.output_spectrum.get(), s.time_out.get(), FFTW_ESTIMATE);
  }
  if (s.forward == nullptr || s.inverse == nullptr) {
    return std::unexpected(ResampleError("Could not plan transforms of " + std::to_string(2 * n_in) + " and " +
                                         std::to_string(2 * n_out) + " frames"));
  }

  // The filter's spectrum, scaled by 1 / (2 n_in) so that a forward
  // transform of 2 n_in and an inverse one of 2 n_out keep the amplitude.
  const std::vector<double> taps = low_pass_taps(n_in, n_in, n_out);
  const double scale = 1.0 / static_cast<double>(2 * n_in);
  for (std::size_t k = 0; k < n_in; ++k) s.time_in[k] = static_cast<float>(taps[k] * scale);
  std::fill(s.time_in.get() + n_in, s.time_in.get() + 2 * n_in, 0.0f);
  fftwf_execute(s.forward);
  s.filter.resize(n_in + 1);
  // Copied out because every later transform overwrites spectrum.
  for (std::size_t k = 0; k <= n_in; ++k) s.filter[k] = {s.spectrum[k][0], s.spectrum[k][1]};

  // Sized for the most waiting frames plus a chunk, so process() never has to grow it.
  s.pending.assign(channels, std::vector<float>(n_in - 1 + chunk_frames));
  // Starts as zeros, so the first transform has nothing added to it.
  s.overlap.assign(channels, std::vector<float>(n_out));
  s.output.assign(channels, std::vector<float>(s.maximum_output));
  return FftResampler(std::move(state));
}

std::size_t FftResampler::transform_input_frames() const {
  return state_->n_in;
}
std::size_t FftResampler::transform_output_frames() const {
  return state_->n_out;
}
std::size_t FftResampler::maximum_output_frames() const {
  return state_->maximum_output;
}

std::size_t FftResampler::process(std::span<const std::span<const float>> chunk) {
  State& s = *state_;
  if (chunk.size() != s.pending.size()) internal_error("resampler given the wrong number of channels");
  for (const auto& channel : chunk) {
    if (channel.size() != s.chunk) internal_error("resampler given a chunk of the wrong size");
  }
  // With n_in 588 and chunks of 1024, the first call runs 1 transform and keeps 436 frames; the
  // second has 1460, runs 2 and keeps 284.
  const std::size_t total = s.saved + s.chunk;
  const std::size_t transforms = total / s.n_in;
  for (std::size_t c = 0; c < chunk.size(); ++c) {
    float* pending = s.pending[c].data();
    std::memcpy(pending + s.saved, chunk[c].data(), s.chunk * sizeof(float));
    for (std::size_t t = 0; t < transforms; ++t) {
      s.transform(pending + t * s.n_in, s.output[c].data() + t * s.n_out, s.overlap[c]);
    }
    // When no transform ran, source and destination are the same, which memmove allows and memcpy
    // does not.
    std::memmove(pending, pending + transforms * s.n_in, (total - transforms * s.n_in) * sizeof(float));
  }
  // Updated only after the loop, since every channel appends its chunk at the old position.
  s.saved = total - transforms * s.n_in;
  s.last_output = transforms * s.n_out;
  return s.last_output;
}

std::span<const float> FftResampler::output(std::size_t channel) const {
  // at() throws for a channel out of range. Before the first process() call the span is empty.
  return std::span<const float>(state_->output.at(channel)).first(state_->last_output);
}

}  // namespace marrowkit::audio
