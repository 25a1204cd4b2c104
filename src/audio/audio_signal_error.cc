/*
 * Turns the variant held by an AudioSignalError into words: text() gives the sentence for the
 * user, debug_text() the variant's name with its payload. Both visit value_ with one lambda per
 * alternative, so an alternative added to Value without a lambda in both visitors does not
 * compile. The wrapped decoding, Vorbis and resampling errors word themselves, and only a prefix
 * or a name is put around them. Neither method changes the error.
 */
#include "src/audio/audio_signal_error.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "src/util/overloaded.h"

namespace marrowkit::audio {
namespace {

// The shortest decimal form that reads back as `value`; "NaN", "inf" and
// "-inf" for the values that have none.
std::string float_text(float value) {
  // Handled before to_chars, which spells NaN in lower case and may put a sign before it. Such
  // values do arrive here, since a NaN or infinite pitch is among those reported as
  // InvalidTargetPitch.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  // 64 characters are more than the shortest form of any float needs, so result.ec is not looked
  // at. to_chars writes no terminating null: the text ends at result.ptr. 65.5f gives "65.5" and
  // 100.0f gives "100".
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace

std::string AudioSignalError::text() const {
  // std::visit needs the same return type from all the lambdas, so those with a fixed sentence
  // wrap it in std::string instead of returning a bare literal.
  return std::visit(
      Overloaded{
          [](const AudioDecoding& e) { return "FFmpeg decoding error: " + e.error.text(); },
          [](const Vorbis& e) { return "Vorbis error: " + e.error.text(); },
          [](const NoAudioTrack&) {
            return std::string(
                "Could not find a decodable audio track. Is this file in a supported format, and its extension "
                "correct?");
          },
          [](const UnsupportedChannelCount&) {
            return std::string("Unknown or invalid channel count. Minecraft only supports mono and stereo sounds");
          },
          [](const UnknownSamplingFrequency&) {
            return std::string("Unknown sampling frequency. Is this file corrupt?");
          },
          [](const InvalidSourceSamplingFrequency& e) {
            return "Tried to resample from " + std::to_string(e.sampling_frequency) +
                   " Hz, but that frequency is too high. Please lower it";
          },
          [](const InvalidTargetSamplingFrequency& e) {
            return "Tried to resample to " + std::to_string(e.sampling_frequency) +
                   " Hz, but that frequency is too high. Please lower it";
          },
          [](const InvalidTargetBitrate&) {
            return std::string("An invalid target bitrate was specified in the options");
          },
          [](const ResamplingFailure& e) { return "Resample error: " + e.error.text(); },
          [](const InvalidTargetPitch& e) {
            // float_text rather than std::to_string, which prints six decimals: a pitch of 1e-8
            // would read as 0.000000 there, but reads as 1e-08 here.
            return "The target pitch " + float_text(e.target_pitch) +
                   " is not valid. Please use a finite number from 0.015625 (1/64) to 64";
          },
      },
      value_);
}

std::string AudioSignalError::debug_text() const {
  return std::visit(
      Overloaded{
          [](const AudioDecoding& e) { return "AudioDecoding(" + e.error.debug_text() + ")"; },
          [](const Vorbis& e) { return "Vorbis(" + e.error.debug_text() + ")"; },
          [](const NoAudioTrack&) { return std::string("NoAudioTrack"); },
          [](const UnsupportedChannelCount&) { return std::string("UnsupportedChannelCount"); },
          [](const UnknownSamplingFrequency&) { return std::string("UnknownSamplingFrequency"); },
          [](const InvalidSourceSamplingFrequency& e) {
            return "InvalidSourceSamplingFrequency { sampling_frequency: " + std::to_string(e.sampling_frequency) +
                   " }";
          },
          [](const InvalidTargetSamplingFrequency& e) {
            return "InvalidTargetSamplingFrequency { sampling_frequency: " + std::to_string(e.sampling_frequency) +
                   " }";
          },
          [](const InvalidTargetBitrate&) { return std::string("InvalidTargetBitrate"); },
          [](const ResamplingFailure& e) { return "ResamplingFailure(" + e.error.text() + ")"; },
          [](const InvalidTargetPitch& e) {
            return "InvalidTargetPitch { target_pitch: " + float_text(e.target_pitch) + " }";
          },
      },
      value_);
}

}  // namespace marrowkit::audio
