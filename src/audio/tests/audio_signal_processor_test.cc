// Transcoding of real files, made at test time from generated tones with
// Debian's ffmpeg, flac, lame and oggenc: the formats read, the output
// format chosen, the durations kept, and the errors with their texts.
#include "src/audio/audio_signal_processor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "src/audio/tests/test_signals.h"
#include "testing/files.h"

namespace marrowkit::audio {
namespace {

using testing::Bytes;
using testing::Planar;

// -nostdin keeps ffmpeg from reading the test runner's input, and -y lets it overwrite an output
// file without asking.
constexpr std::string_view kFfmpeg = "ffmpeg -nostdin -v error -y";

// Channel c gets 440 * (1 + c / 2) Hz, so channels 0, 1 and 2 carry 440, 660 and 880 Hz. A
// different tone in each channel lets a test notice when channels are swapped or mixed.
Planar tones(std::size_t channels, std::size_t frames, std::uint32_t rate) {
  Planar signal;
  for (std::size_t c = 0; c < channels; ++c)
    signal.push_back(testing::sine(frames, 440.0 * (1.0 + 0.5 * static_cast<double>(c)), rate));
  return signal;
}

// One second of stereo tones (440 and 660 Hz) as a 16-bit 44.1 kHz WAV.
const Bytes& stereo_wav() {
  // Built on the first call and kept until the program ends, so tests can store its address in
  // their case tables and compare pointers to it.
  static const Bytes wav = testing::wav_file(tones(2, 44100, 44100), 44100);
  return wav;
}

// The {in} and {out} placeholders pass through unchanged for testing::convert.
std::string command(std::string_view arguments) {
  return std::string(kFfmpeg) + " " + std::string(arguments);
}

struct Transcoded {
  testing::DecodedOgg decoded;
  bool all_zero = false;
  bool channels_mixed = false;
};

// Runs the whole round trip: process the input, finish the Ogg stream, decode it again. A failure
// at any step is recorded without leaving the test, because the fatal gtest assertions cannot be
// used in a function that returns a value. The caller then gets an empty result, so tests check
// that there are samples before they index a channel.
Transcoded transcode(std::span<const std::uint8_t> input, bool is_ogg_vorbis, const TranscodeSettings& settings = {}) {
  auto signal = process_audio_signal(input, is_ogg_vorbis, settings);
  if (!signal) {
    ADD_FAILURE() << signal.error().text();
    return {};
  }
  auto ogg = signal->encoder.finish();
  EXPECT_TRUE(ogg.has_value());
  auto decoded = testing::decode_ogg(ogg.value_or(Bytes{}));
  EXPECT_TRUE(decoded.has_value());
  return {decoded.value_or(testing::DecodedOgg{}), signal->all_zero, signal->channels_mixed};
}

// The encoder is not finished here, so the text comes from process_audio_signal alone. The
// placeholder for success cannot match an expected error text, so an input that is wrongly
// accepted fails the comparison.
std::string error_text(std::span<const std::uint8_t> input, bool is_ogg_vorbis,
                       const TranscodeSettings& settings = {}) {
  auto signal = process_audio_signal(input, is_ogg_vorbis, settings);
  return signal ? "(no error)" : signal.error().text();
}

// Each input holds one second of tones, and the result is checked for format, duration and the
// frequency in each channel. Stereo inputs at 44100 and 96000 Hz both come out at 40050 Hz, while
// the mono 22050 Hz file keeps its rate.
TEST(AudioSignalProcessor, FormatMatrix) {
  const Bytes mono_8bit = testing::wav_file(tones(1, 22050, 22050), 22050, 8);
  const Bytes flac_input = testing::wav_file(tones(2, 96000, 96000), 96000, 24);
  // This FLAC is both a case of its own and the input from which the ADTS AAC case is encoded.
  const Bytes flac = testing::convert("flac --silent --force -o {out} {in}", flac_input, "wav", "flac");
  struct Case {
    std::string name;
    Bytes file;
    bool is_ogg_vorbis;
    int channels;
    long rate;
    double seconds;
    bool lossy;  // the file may keep some of the encoder's delay and padding
  };
  const std::vector<Case> cases = {
      {"WAV 8-bit mono 22050 Hz", mono_8bit, false, 1, 22050, 1.0, false},
      {"WAV 16-bit stereo 44100 Hz", stereo_wav(), false, 2, 40050, 1.0, false},
      {"FLAC 24-bit stereo 96 kHz", flac, false, 2, 40050, 1.0, false},
      {"MP3 with ID3v2",
       testing::convert("lame --quiet --tt Tones --ta Marrowkit --add-id3v2 {in} {out}", stereo_wav(), "wav", "mp3"),
       false, 2, 40050, 1.0, true},
      {"MP3 with cover art",
       testing::convert(command("-i {in} -f lavfi -i color=c=red:s=16x16:d=0.04 -map 0:a -map 1:v -frames:v 1 -c:v png "
                                "-c:a libmp3lame -id3v2_version 3 -disposition:v:0 attached_pic {out}"),
                        stereo_wav(), "wav", "mp3"),
       false, 2, 40050, 1.0, true},
      {"M4A (AAC)", testing::convert(command("-i {in} -c:a aac -b:a 128k {out}"), stereo_wav(), "wav", "m4a"), false, 2,
       40050, 1.0, true},
      {"ADTS AAC from FLAC", testing::convert(command("-i {in} -c:a aac -b:a 128k -f adts {out}"), flac, "flac", "aac"),
       false, 2, 40050, 1.0, true},
      {"WAV holding MP3", testing::convert(command("-i {in} -c:a libmp3lame -f wav {out}"), stereo_wav(), "wav", "wav"),
       false, 2, 40050, 1.0, true},
      {"Ogg Vorbis", testing::convert("oggenc --quiet -o {out} {in}", stereo_wav(), "wav", "ogg"), true, 2, 40050, 1.0,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Stops at an empty input file, before a transcoding error could hide that the conversion gave
    // nothing.
    ASSERT_FALSE(c.file.empty());
    const Transcoded result = transcode(c.file, c.is_ogg_vorbis);
    EXPECT_EQ(result.decoded.channels, c.channels);
    EXPECT_EQ(result.decoded.rate, c.rate);
    EXPECT_FALSE(result.all_zero);
    const double seconds = static_cast<double>(result.decoded.frames()) / static_cast<double>(c.rate);
    // For a lossless input the limits are 0.98 and 1.02 s, which is 801 frames either way at 40050
    // Hz. Lossy files may run to 1.1 s, but may not be shorter than the others.
    EXPECT_GT(seconds, c.seconds - 0.02);
    EXPECT_LT(seconds, c.seconds + (c.lossy ? 0.1 : 0.02));
    // Fatal, because the next line indexes samples[0], which an empty result does not have.
    ASSERT_GT(result.decoded.frames(), 0u);
    // Duration and rate alone would not prove that the sound was resampled properly. Samples still
    // at 44100 Hz but labelled 40050 Hz would measure near 400 Hz and miss the tolerance of 2 Hz.
    EXPECT_NEAR(testing::tone_frequency(result.decoded.samples[0], static_cast<std::uint32_t>(c.rate)), 440.0, 2.0);
    // Finding 660 Hz here shows that the channels were neither swapped nor mixed.
    if (c.channels == 2) {
      EXPECT_NEAR(testing::tone_frequency(result.decoded.samples[1], static_cast<std::uint32_t>(c.rate)), 660.0, 2.0);
    }
  }
}

// The output takes the requested rate, or a default of 40050 Hz for stereo and 32000 Hz for mono,
// but does not go above the input's. So a request for 48000 Hz from a 44100 Hz file gives 44100,
// and the 22050 Hz file stays as it is.
TEST(AudioSignalProcessor, OutputFormatRules) {
  const Bytes mono = testing::wav_file(tones(1, 4410, 22050), 22050);
  struct Case {
    const Bytes* file;
    TranscodeSettings settings;
    int channels;
    long rate;
    // Expected to be true for a change of channel count in either direction, so mono to stereo
    // counts as well as stereo to mono.
    bool mixed;
  };
  const std::vector<Case> cases = {
      {&stereo_wav(), {}, 2, 40050, false},
      {&stereo_wav(), {.channels = 1}, 1, 32000, true},
      {&stereo_wav(), {.channels = 2}, 2, 40050, false},
      {&stereo_wav(), {.sampling_frequency = 48000}, 2, 44100, false},
      {&stereo_wav(), {.channels = 1, .sampling_frequency = 8000}, 1, 8000, true},
      {&mono, {}, 1, 22050, false},
      {&mono, {.channels = 2}, 2, 22050, true},
  };
  for (const auto& c : cases) {
    const Transcoded result = transcode(*c.file, false, c.settings);
    EXPECT_EQ(result.decoded.channels, c.channels);
    EXPECT_EQ(result.decoded.rate, c.rate);
    EXPECT_EQ(result.channels_mixed, c.mixed);
    // Exact equality is meant here: the encoder receives the same samples for both channels, and
    // they must still be identical after decoding.
    if (c.mixed && c.channels == 2) {
      EXPECT_EQ(result.decoded.samples[0], result.decoded.samples[1]) << "duplicated mono";
    }
  }
}

// The flag starts as true and is cleared by the first sample that is not zero. A file without
// frames therefore also counts as silent, and it must still give an Ogg stream that decodes, here
// to 0 frames.
TEST(AudioSignalProcessor, SilenceIsAllZero) {
  const Bytes silent = testing::wav_file({std::vector<float>(5000, 0.0f)}, 44100);
  EXPECT_TRUE(transcode(silent, false).all_zero);
  const Bytes empty = testing::wav_file({std::vector<float>()}, 44100);
  const Transcoded nothing = transcode(empty, false);
  EXPECT_TRUE(nothing.all_zero);
  EXPECT_EQ(nothing.decoded.frames(), 0u);
}

// The lag of `b` behind `a`, in frames, at which the two signals match best
// (the peak of their cross-correlation), searched up to `reach` frames
// either way.
long best_lag(std::span<const float> a, std::span<const float> b, long reach) {
  // A positive lag means that b is late: if b is a delayed by 3 frames, b[i + 3] equals a[i] and
  // the sum peaks at lag 3.
  long best = 0;
  // Starting below zero lets a sum of 0 win at the first lag. Silent or empty input therefore
  // gives -reach, which fails the caller's limit, where 0 would look like a perfect match.
  double best_sum = -1.0;
  const auto size = static_cast<long>(std::min(a.size(), b.size()));
  for (long lag = -reach; lag <= reach; ++lag) {
    double sum = 0.0;
    // Keeps both indices in range: at lag -5 the loop starts at i = 5, where b's index is 0, and
    // at lag 5 it ends 5 frames before the end.
    for (long i = std::max(0L, -lag); i < size && i + lag < size; ++i) {
      sum += static_cast<double>(a[static_cast<std::size_t>(i)]) * b[static_cast<std::size_t>(i + lag)];
    }
    // The strict comparison keeps the earliest of several equal peaks.
    if (sum > best_sum) {
      best_sum = sum;
      best = lag;
    }
  }
  return best;
}

// The test signal needs its sweep and noise, because they give the correlation one clear peak. A
// steady 440 Hz tone repeats about every 73 frames at 32000 Hz and would match almost as well at
// many wrong lags.
TEST(AudioSignalProcessor, EncoderDelayAndPaddingAreTrimmed) {
  // Half a second of mono sound (tones, a sweep and noise), transcoded from
  // the WAV and from files encoded from it whose headers give the encoder
  // delay: LAME's gapless header, which also gives the padding at the end,
  // and an MP4 edit list, whose end FFmpeg does not trim.
  const marrowkit::testing::TestSignal signal{.channels = 1, .sampling_frequency = 44100, .seconds = 0.5, .noise = 0.3};
  const Bytes wav = testing::wav_file(marrowkit::testing::test_signal(signal), 44100);
  const Transcoded reference = transcode(wav, false);
  // The limit of 32 frames stands for 1 ms only at this rate, which is the default for mono
  // output.
  ASSERT_EQ(reference.decoded.rate, 32000);
  struct Case {
    std::string name;
    Bytes file;
    // Where this is false, the frame count is not compared and only the start has to line up.
    bool end_trimmed;
  };
  const std::vector<Case> cases = {
      {"MP3 (LAME)", testing::convert("lame --quiet {in} {out}", wav, "wav", "mp3"), true},
      {"M4A (AAC)", testing::convert(command("-i {in} -c:a aac -b:a 128k {out}"), wav, "wav", "m4a"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Transcoded result = transcode(c.file, false);
    if (c.end_trimmed) {
      // An exact match: one frame of leftover padding or one frame too many cut off would fail.
      EXPECT_EQ(result.decoded.frames(), reference.decoded.frames());
    }
    // The search reaches 1600 frames, or 50 ms, either way. That is wide enough to find a delay
    // left in place: 1024 frames at 44100 Hz would show up as a lag of about 743, far over the
    // limit.
    ASSERT_FALSE(result.decoded.samples.empty());
    // In step within 1 ms (32 frames at 32000 Hz).
    EXPECT_LE(std::abs(best_lag(reference.decoded.samples[0], result.decoded.samples[0], 1600)), 32);
  }
}

// A truncated file is not an error: what can be decoded before the cut is transcoded, and the call
// succeeds.
TEST(AudioSignalProcessor, FilesCutShortDecodeUpToTheCut) {
  // Half of each file's bytes, cut in the middle of a frame or sample (the
  // FLAC file begins with a seek table and 8 KiB of padding).
  const Bytes flac = testing::convert("flac --silent --force -o {out} {in}", stereo_wav(), "wav", "flac");
  const Bytes mp3 = testing::convert("lame --quiet {in} {out}", stereo_wav(), "wav", "mp3");
  for (const Bytes* file : {&stereo_wav(), &flac, &mp3}) {
    // The label is chosen by address, which works because the list holds pointers to these same
    // objects.
    SCOPED_TRACE(file == &flac ? "FLAC" : file == &mp3 ? "MP3" : "WAV");
    // The extra byte moves the cut off an even split. A WAV with a 44-byte header would have
    // 176444 bytes here and keep 88223, an odd number that splits a 16-bit sample.
    const Bytes half(file->begin(), file->begin() + static_cast<std::ptrdiff_t>(file->size() / 2 + 1));
    const Transcoded result = transcode(half, false);
    const double seconds = static_cast<double>(result.decoded.frames()) / 40050.0;
    // The limits are wide because half the bytes are not exactly half the sound: headers, seek
    // table and padding take up part of the first half, and compressed frames differ in size.
    EXPECT_GT(seconds, 0.3);
    EXPECT_LT(seconds, 0.6);
  }
}

// The start of the file is intact, so it opens normally and the damage is met only while frames
// are being pulled. The error must still come back from process_audio_signal, instead of a
// shortened sound.
TEST(AudioSignalProcessor, DecodingErrorComesAfterTheFramesBeforeIt) {
  Bytes flac = testing::convert("flac --silent --force -o {out} {in}", stereo_wav(), "wav", "flac");
  // Garbage over the middle of the file.
  for (std::size_t i = flac.size() / 2; i < flac.size() / 2 + 64; ++i) flac[i] = 0xA5;
  const std::string text = error_text(flac, false);
  // Only the beginning is compared, which leaves the decoder's own description of the damage open.
  EXPECT_TRUE(text.starts_with("FFmpeg decoding error: malformed stream: ")) << text;
}

// The same jobs run first one after another and then at once, and the outputs must agree byte for
// byte. That also requires that nothing which varies between runs, such as a random stream serial
// number, gets into the output.
TEST(AudioSignalProcessor, ThreadsTranscodeIndependently) {
  // Resamplers plan their transforms while other threads do, and FFmpeg
  // and vorbisfile decoders run side by side.
  const Bytes mp3 = testing::convert("lame --quiet {in} {out}", stereo_wav(), "wav", "mp3");
  const Bytes ogg = testing::convert("oggenc --quiet -o {out} {in}", stereo_wav(), "wav", "ogg");
  const auto encode = [](const Bytes& file, bool is_ogg_vorbis, std::uint32_t rate) {
    auto signal = process_audio_signal(file, is_ogg_vorbis, {.sampling_frequency = rate});
    // An error turns into an empty result, which the checks at the end look for.
    return signal ? signal->encoder.finish().value_or(Bytes{}) : Bytes{};
  };
  const std::vector<std::uint32_t> rates = {40050, 32000, 22050, 11025};
  std::vector<Bytes> expected;
  // The parity of the rate picks the input: 40050, 32000 and 22050 are even and use the MP3, while
  // 11025 is odd and uses the Ogg file.
  for (const std::uint32_t rate : rates) expected.push_back(encode(rate % 2 == 0 ? mp3 : ogg, rate % 2 != 0, rate));
  // Sized before the threads start, so each one writes to its own element and no lock is needed.
  std::vector<Bytes> got(rates.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < rates.size(); ++i) {
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] { got[i] = encode(rates[i] % 2 == 0 ? mp3 : ogg, rates[i] % 2 != 0, rates[i]); });
  }
  for (auto& thread : threads) thread.join();
  for (std::size_t i = 0; i < rates.size(); ++i) {
    // Without this check, two failed runs would both be empty and compare as equal.
    EXPECT_FALSE(got[i].empty());
    EXPECT_EQ(got[i], expected[i]) << rates[i];
  }
}

// Each case pairs an input and its settings with the complete error text. Several inputs have more
// than one fault, so the table also pins which check comes first.
TEST(AudioSignalProcessor, ErrorsWithTheirTexts) {
  const Bytes ogg = testing::convert("oggenc --quiet -o {out} {in}", stereo_wav(), "wav", "ogg");
  const Bytes mp3 = testing::convert("lame --quiet {in} {out}", stereo_wav(), "wav", "mp3");
  const Bytes six_channels = testing::convert(command("-i {in} -c:a flac {out}"),
                                              testing::wav_file(tones(6, 4410, 44100), 44100), "wav", "flac");
  // Two logical streams one after the other (with their own serial
  // numbers).
  Bytes chained = testing::convert("oggenc --quiet --serial 1 -o {out} {in}", stereo_wav(), "wav", "ogg");
  const Bytes second = testing::convert("oggenc --quiet --serial 2 -o {out} {in}", stereo_wav(), "wav", "ogg");
  chained.insert(chained.end(), second.begin(), second.end());
  const Bytes adpcm = testing::convert(command("-i {in} -c:a adpcm_ima_wav {out}"), stereo_wav(), "wav", "wav");
  // Two MP3s one after the other, a tone at 44100 Hz and then half a second
  // at 22050 Hz. FFmpeg gives the track the first part's rate when it
  // probes only the start of the file, the second's when it reads it all.
  const auto rate_change = [](double seconds) {
    const auto frames = static_cast<std::size_t>(seconds * 44100.0);
    Bytes both = testing::convert("lame --quiet {in} {out}", testing::wav_file(tones(1, frames, 44100), 44100));
    const Bytes low = testing::convert("lame --quiet {in} {out}", testing::wav_file(tones(1, 11025, 22050), 22050));
    both.insert(both.end(), low.begin(), low.end());
    return both;
  };
  const Bytes short_rate_change = rate_change(0.5);
  const Bytes long_rate_change = rate_change(2.0);
  const std::string rate_change_text =
      "FFmpeg decoding error: malformed stream: the sampling frequency changed from 44100 Hz to 22050 Hz within the "
      "track";
  // The picture is generated by ffmpeg itself, so the command has no {in} and the input bytes are
  // empty.
  const Bytes video_only =
      testing::convert(command("-f lavfi -i color=c=blue:s=16x16:d=0.2 -c:v mpeg4 {out}"), {}, "none", "mp4");
  const std::string pitch_text = " is not valid. Please use a finite number from 0.015625 (1/64) to 64";
  const std::string bitrate_text = "An invalid target bitrate was specified in the options";
  const std::string probe_text =
      "FFmpeg decoding error: unsupported feature: core (probe): no suitable format reader found";
  struct Case {
    std::string name;
    // A pointer, so the files must stay alive as named objects until the loop below has finished.
    const Bytes* file;
    bool is_ogg_vorbis;
    TranscodeSettings settings;
    std::string text;
  };
  const Bytes empty;
  const Bytes noise = marrowkit::testing::bytes_of("This is not a sound file at all, just some text.");
  // 8000 frames at 800000 Hz are only 10 ms of sound; the rate is what matters.
  const Bytes fast_wav = testing::wav_file(tones(1, 8000, 800000), 800000);
  // FFmpeg refuses these sampling frequencies before the checks see them.
  const auto with_header = [](std::uint16_t channels, std::uint32_t rate) {
    Bytes wav = testing::wav_file(tones(1, 441, 44100), 44100);
    for (std::size_t i = 0; i < 2; ++i) wav[22 + i] = static_cast<std::uint8_t>(channels >> (8 * i));
    for (std::size_t i = 0; i < 4; ++i) wav[24 + i] = static_cast<std::uint8_t>(rate >> (8 * i));
    return wav;
  };
  const Bytes zero_hz = with_header(1, 0);
  // This file and the next have two faults each and show the order of the checks. With no channels
  // the channel count is reported, but with 3 channels the missing frequency is, so an unsupported
  // count is looked at after the frequency.
  const Bytes zero_hz_no_channels = with_header(0, 0);
  const Bytes zero_hz_three_channels = with_header(3, 0);
  const Bytes three_ghz = with_header(1, 3000000000);
  // Also 0 Hz, but its format chunk is too short to be read, so FFmpeg's own error is expected in
  // place of the one about the frequency.
  Bytes short_format = with_header(1, 0);
  short_format[16] = 12;  // the format chunk's size, below its basic 14 bytes
  // The is_ogg_vorbis flag alone picks the reader, and there is no fallback: Ogg passed without it
  // fails the probe, and an MP3 passed with it fails in vorbisfile. Among the bitrates, zero and a
  // missing value are refused as options, while 3000000 passes that check and fails in the integer
  // conversion. The pitch 1/128 is exact in binary, so its text has no rounding digits.
  const std::vector<Case> cases = {
      {"six channels",
       &six_channels,
       false,
       {},
       "Unknown or invalid channel count. Minecraft only supports mono and stereo sounds"},
      {"Ogg named .mp3", &ogg, false, {}, probe_text},
      {"MP3 named .ogg",
       &mp3,
       true,
       {},
       "Vorbis error: Library error: vorbisfile error calling ov_open_callbacks: OV_ENOTVORBIS: not Vorbis data"},
      {"empty .ogg",
       &empty,
       true,
       {},
       "Vorbis error: Library error: vorbisfile error calling ov_open_callbacks: OV_ENOTVORBIS: not Vorbis data"},
      {"text named .wav", &noise, false, {}, probe_text},
      {"chained Ogg",
       &chained,
       true,
       {},
       "Vorbis error: Chained Ogg Vorbis streams are not supported. Please combine them into a single logical stream"},
      {"MP3 from 44100 Hz to 22050 Hz after 0.5 s", &short_rate_change, false, {}, rate_change_text},
      {"MP3 from 44100 Hz to 22050 Hz after 2 s", &long_rate_change, false, {}, rate_change_text},
      {"ADPCM in WAV", &adpcm, false, {}, "FFmpeg decoding error: unsupported feature: core (codec):unsupported codec"},
      {"no audio track",
       &video_only,
       false,
       {},
       "Could not find a decodable audio track. Is this file in a supported format, and its extension correct?"},
      {"zero bitrate",
       &stereo_wav(),
       false,
       {.bitrate_control_mode = BitrateControlMode::kABR, .target_bitrate_control_metric = 0.0f},
       bitrate_text},
      {"no bitrate", &stereo_wav(), false, {.bitrate_control_mode = BitrateControlMode::kCABR}, bitrate_text},
      {"too large a bitrate",
       &stereo_wav(),
       false,
       {.bitrate_control_mode = BitrateControlMode::kABR, .target_bitrate_control_metric = 3000000.0f},
       "Vorbis error: Integer outside of expected range: out of range integral type conversion attempted"},
      {"pitch 0", &stereo_wav(), false, {.target_pitch = 0.0f}, "The target pitch 0" + pitch_text},
      {"pitch NaN",
       &stereo_wav(),
       false,
       {.target_pitch = std::numeric_limits<float>::quiet_NaN()},
       "The target pitch NaN" + pitch_text},
      {"pitch -1", &stereo_wav(), false, {.target_pitch = -1.0f}, "The target pitch -1" + pitch_text},
      {"pitch infinite",
       &stereo_wav(),
       false,
       {.target_pitch = std::numeric_limits<float>::infinity()},
       "The target pitch inf" + pitch_text},
      {"pitch 1/128", &stereo_wav(), false, {.target_pitch = 1.0f / 128.0f}, "The target pitch 0.0078125" + pitch_text},
      {"pitch 65", &stereo_wav(), false, {.target_pitch = 65.0f}, "The target pitch 65" + pitch_text},
      {"target 800 kHz",
       &stereo_wav(),
       false,
       {.sampling_frequency = 800000},
       "Tried to resample to 800000 Hz, but that frequency is too high. Please lower it"},
      {"source 800 kHz",
       &fast_wav,
       false,
       {},
       "Tried to resample from 800000 Hz, but that frequency is too high. Please lower it"},
      {"WAV of 0 Hz", &zero_hz, false, {}, "Unknown sampling frequency. Is this file corrupt?"},
      {"WAV of 0 Hz and no channels",
       &zero_hz_no_channels,
       false,
       {},
       "Unknown or invalid channel count. Minecraft only supports mono and stereo sounds"},
      {"WAV of 0 Hz and 3 channels",
       &zero_hz_three_channels,
       false,
       {},
       "Unknown sampling frequency. Is this file corrupt?"},
      {"WAV of 3 GHz",
       &three_ghz,
       false,
       {},
       "Tried to resample from 3000000000 Hz, but that frequency is too high. Please lower it"},
      {"WAV of 0 Hz with a short format chunk",
       &short_format,
       false,
       {},
       "FFmpeg decoding error: malformed stream: Invalid data found when processing input (avformat_open_input)"},
  };
  for (const auto& c : cases) {
    // Not fatal, so one run reports each case whose text differs.
    EXPECT_EQ(error_text(*c.file, c.is_ogg_vorbis, c.settings), c.text) << c.name;
  }
}

// Both ends of the allowed range must work, and the frame count grows with the target pitch: 2000
// * 64 is 128000 frames, and 2000 / 64 is about 31. The mono 22050 Hz input is not resampled, so
// the count reflects the pitch change alone.
TEST(AudioSignalProcessor, PitchBoundsAreAccepted) {
  const Bytes short_wav = testing::wav_file(tones(1, 2000, 22050), 22050);
  EXPECT_NEAR(static_cast<double>(transcode(short_wav, false, {.target_pitch = 64.0f}).decoded.frames()), 128000.0,
              1200.0);
  // The tolerance of 30 accepts 1 to 61 frames, so at least one frame must come out; a failed
  // transcoding gives 0 and is caught.
  EXPECT_NEAR(static_cast<double>(transcode(short_wav, false, {.target_pitch = 1.0f / 64.0f}).decoded.frames()), 31.0,
              30.0);
}

}  // namespace
}  // namespace marrowkit::audio
