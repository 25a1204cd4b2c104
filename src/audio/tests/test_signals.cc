/*
 * Makes signals for the audio tests and measures what comes out. An ArraySource hands its samples
 * on block by block through refill(), and a RecordingSink copies each block it receives, to be
 * read singly or joined. Level and frequency are then checked with rms() and tone_frequency().
 * Source and sink keep their state from call to call and have no reset, so a separate run needs a
 * new pair.
 */
#include "src/audio/tests/test_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace marrowkit::audio::testing {

std::vector<float> sine(std::size_t frames, double frequency, std::uint32_t rate, float amplitude) {
  std::vector<float> samples(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    samples[i] = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(i) /
                                                         static_cast<double>(rate)));
  }
  return samples;
}

// Eleven crossings that span 160 samples at 16000 Hz are ten periods, so 1000 Hz. `to` must not
// exceed 1, or the loop reads past the end.
double tone_frequency(std::span<const float> samples, std::uint32_t rate, double from, double to) {
  const auto begin = static_cast<std::size_t>(from * static_cast<double>(samples.size()));
  const auto end = static_cast<std::size_t>(to * static_cast<double>(samples.size()));
  // Interpolated upward crossings: the first and last give whole periods.
  std::vector<double> crossings;
  for (std::size_t i = begin + 1; i < end; ++i) {
    if (samples[i - 1] < 0.0f && samples[i] >= 0.0f) {
      // Samples of -0.25 and 0.75 give 0.25. The condition above keeps the divisor negative, so
      // never zero.
      const double fraction = samples[i - 1] / (samples[i - 1] - samples[i]);
      crossings.push_back(static_cast<double>(i - 1) + fraction);
    }
  }
  if (crossings.size() < 2) return 0.0;
  const double periods = static_cast<double>(crossings.size() - 1);
  return periods * static_cast<double>(rate) / (crossings.back() - crossings.front());
}

double rms(std::span<const float> samples) {
  double sum = 0.0;
  for (const float s : samples) sum += static_cast<double>(s) * static_cast<double>(s);
  return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

ArraySource::ArraySource(Planar channels, std::uint32_t rate, std::size_t block)
    : channels_(std::move(channels)), rate_(rate), block_(block) {}

// The first channel sets the length, so a second must be at least as long; mono passes the same
// pointer twice.
bool ArraySource::refill() {
  const std::size_t frames = channels_.empty() ? 0 : channels_[0].size();
  if (position_ >= frames) return false;
  const std::size_t count = std::min(block_, frames - position_);
  const float* first = channels_[0].data() + position_;
  const float* second = channels_.size() > 1 ? channels_[1].data() + position_ : first;
  set_block(first, second, 1, count);
  position_ += count;
  return true;
}

std::expected<void, VorbisCodecError> RecordingSink::encode_block(std::span<const std::span<const float>> channels) {
  Planar block;
  for (const auto& channel : channels) block.emplace_back(channel.begin(), channel.end());
  blocks.push_back(std::move(block));
  return {};
}

std::size_t RecordingSink::frames() const {
  std::size_t frames = 0;
  for (const auto& block : blocks) frames += block[0].size();
  return frames;
}

// The first block fixes the channel count; with no blocks the result has no channels to index.
Planar RecordingSink::joined() const {
  Planar all(blocks.empty() ? 0 : blocks[0].size());
  for (const auto& block : blocks) {
    for (std::size_t c = 0; c < block.size(); ++c) all[c].insert(all[c].end(), block[c].begin(), block[c].end());
  }
  return all;
}

}  // namespace marrowkit::audio::testing
