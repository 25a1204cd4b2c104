// The audio kind over small sounds made at test time: its statuses, the
// fallback to the optimized input and each of its conditions, silence,
// empty files, obfuscation, the errors it yields, and the memory and stack
// of libvorbis's codebooks.
#include "src/pack_file/audio_file/audio_file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "src/pack_file/audio_file/audio_file_error.h"
#include "src/pack_file/audio_file/empty_audio_ogg_vorbis_file.h"
#include "src/pack_file/audio_file/sound_memory_budget.h"
#include "src/util/stack_thread.h"
#include "testing/pack_file_streams.h"
#include "testing/sounds.h"
#include "vorbis_optimizer/tests/large_codebook.h"

namespace marrowkit {
namespace {

using testing::Bytes;
using enum AssetType;
using namespace std::chrono_literals;

constexpr std::uint32_t kRate = 22050;
constexpr testing::TestSignal kTone{.channels = 1, .sampling_frequency = kRate, .seconds = 0.5};

// Half a second of mono sound at 22050 Hz, which the default options keep
// at one channel and 22050 Hz.
const Bytes& tone_wav() {
  static const Bytes wav = testing::wav_file(testing::test_signal(kTone), kRate);
  return wav;
}
// Three seconds of mono sound at 44100 Hz as Ogg Vorbis, at a lower
// quality than the default options encode at: transcoded and optimized, it
// is bigger than it is now.
const Bytes& small_ogg() {
  static const Bytes ogg = testing::encode_with_oggenc({.channels = 1, .seconds = 3.0}, "-q -1");
  return ogg;
}
// The tone as an MP3 of 8 kbit/s, smaller than its transcoded form.
const Bytes& small_mp3() {
  static const Bytes mp3 = testing::convert("lame --quiet -b 8 {in} {out}", tone_wav(), "wav", "mp3");
  return mp3;
}
std::uint32_t little_endian_u32(const Bytes& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}
// Where each Ogg page of `ogg` begins.
std::vector<std::size_t> page_starts(const Bytes& ogg) {
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at + 27 <= ogg.size();) {
    starts.push_back(at);
    std::size_t next = at + 27 + ogg[at + 26];
    for (std::size_t i = 0; i < ogg[at + 26]; ++i) next += ogg[at + 27 + i];
    at = next;
  }
  return starts;
}
std::uint64_t page_granule(const Bytes& ogg, std::size_t page) {
  return little_endian_u32(ogg, page + 6) | static_cast<std::uint64_t>(little_endian_u32(ogg, page + 10)) << 32;
}
// small_ogg() with the checksum of an audio page in its middle broken:
// vorbisfile skips that page and plays the rest, Sablewren refuses the
// file.
const Bytes& small_ogg_with_a_damaged_page() {
  static const Bytes damaged = [] {
    Bytes ogg = small_ogg();
    std::vector<std::size_t> audio_pages;
    for (const std::size_t page : page_starts(ogg)) {
      if (page_granule(ogg, page) != 0) audio_pages.push_back(page);
    }
    ogg.at(audio_pages.at(audio_pages.size() / 2) + 22) ^= 0x01;
    return ogg;
  }();
  return damaged;
}
Bytes silent_wav(std::size_t frames) {
  return testing::wav_file(testing::Planar(1, std::vector<float>(frames, 0.0f)), kRate);
}

struct Outcome {
  // The chunk's status, or "error: " and the error's text.
  std::string status;
  Bytes data;
};

// Runs the kind over `input` and checks what every run must hold: nothing
// is read before the first next(), the entry is an "ogg" one and counts as
// compressed, and the stream yields one item and then ends. `budget`
// replaces the process-wide sound memory budget when given.
Outcome run(const Bytes& input, AssetType type, const AudioFileOptions& options, WeightedSemaphore* budget = nullptr) {
  int reads = 0;
  OptimizedPackFile file =
      AudioFile({.reader = std::make_unique<testing::PieceByteReader>(
                     std::string_view(reinterpret_cast<const char*>(input.data()), input.size()), 8192, false, &reads),
                 .size_hint = input.size(),
                 .asset_type = type,
                 .options = options},
                budget)
          .process();
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(file.canonical_extension, std::optional<std::string_view>("ogg"));
  EXPECT_TRUE(file.is_compressed);
  auto item = file.optimized_data->next();
  EXPECT_FALSE(file.optimized_data->next().has_value());
  EXPECT_FALSE(file.optimized_data->next().has_value());
  if (!item) return {"no item", {}};
  if (const auto* error = std::get_if<PackFileError>(&*item)) {
    EXPECT_EQ(error->variant(), PackFileError::Variant::kAudioFile);
    return {"error: " + error->text(), {}};
  }
  const auto& chunk = std::get<PackFileChunk>(*item);
  const auto data = chunk.data.span();
  return {chunk.status, Bytes(data.begin(), data.end())};
}

testing::DecodedOgg decoded(const Bytes& ogg) {
  auto result = testing::decode_ogg(ogg);
  EXPECT_TRUE(result.has_value()) << "vorbisfile error " << result.error();
  return result.value_or(testing::DecodedOgg{});
}

// The default options with `change` applied.
template <typename Change>
AudioFileOptions options_with(Change change) {
  AudioFileOptions options;
  change(options);
  return options;
}

AudioFileOptions plain(bool transcode_ogg, bool optimize) {
  return options_with([&](AudioFileOptions& o) {
    o.transcode_ogg = transcode_ogg;
    o.two_pass_vorbis_optimization_and_validation = optimize;
  });
}

TEST(AudioFile, EachPathHasItsStatus) {
  struct Case {
    std::string name;
    const Bytes& input;
    AssetType type;
    AudioFileOptions options;
    std::string_view status;
  };
  const Case cases[] = {
      {"Ogg Vorbis kept, not optimized", small_ogg(), kGenericOggVorbisAudio, plain(false, false), kAudioCopied},
      {"Ogg Vorbis kept, optimized", small_ogg(), kGenericOggVorbisAudio, plain(false, true),
       kAudioValidatedAndOptimized},
      {"WAV, not optimized", tone_wav(), kGenericAudio, plain(true, false), kAudioTranscoded},
      {"WAV, optimized", tone_wav(), kGenericAudio, plain(true, true), kAudioTranscodedValidatedAndOptimized},
      // Only Ogg Vorbis input obeys transcode_ogg.
      {"WAV with transcode_ogg off", tone_wav(), kGenericAudio, plain(false, false), kAudioTranscoded},
      {"Ogg Vorbis transcoded bigger", small_ogg(), kGenericOggVorbisAudio, plain(true, true),
       kAudioTranscodingYieldedBiggerFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(c.input, c.type, c.options);
    ASSERT_EQ(outcome.status, c.status);
    if (c.status == kAudioCopied) {
      EXPECT_EQ(outcome.data, c.input);
      continue;
    }
    const auto output = decoded(outcome.data);
    if (c.type == kGenericOggVorbisAudio) {
      // The optimized input: the input's own samples, in fewer bytes.
      const auto input = decoded(c.input);
      EXPECT_EQ(output.rate, input.rate);
      EXPECT_EQ(output.samples, input.samples);
      EXPECT_LT(outcome.data.size(), c.input.size());
    } else {
      EXPECT_EQ(output.channels, 1);
      EXPECT_EQ(output.rate, kRate);
      EXPECT_EQ(output.frames(), static_cast<std::size_t>(kTone.seconds * kRate));
    }
  }
}

TEST(AudioFile, FallsBackOnlyWhenTheChannelsAndPitchAreKept) {
  struct Case {
    std::string name;
    AudioFileOptions options;
    bool fallback;
    int channels;
  };
  const Case cases[] = {
      {"defaults", {}, true, 1},
      // One channel asked of a mono sound: nothing is mixed.
      {"channels = 1", options_with([](auto& o) { o.channels.value = ChannelMixingOption::ToChannels{1}; }), true, 1},
      {"channels = 2", options_with([](auto& o) { o.channels.value = ChannelMixingOption::ToChannels{2}; }), false, 2},
      {"target_pitch = 1.5", options_with([](auto& o) { o.target_pitch = 1.5f; }), false, 1},
      {"target_pitch just below 1", options_with([](auto& o) { o.target_pitch = std::nextafter(1.0f, 0.0f); }), false,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = run(small_ogg(), kGenericOggVorbisAudio, c.options);
    if (c.fallback) {
      EXPECT_EQ(outcome.status, kAudioTranscodingYieldedBiggerFile);
      EXPECT_EQ(decoded(outcome.data).samples, decoded(small_ogg()).samples);
    } else {
      // The bigger transcoded sound is kept.
      EXPECT_EQ(outcome.status, kAudioTranscodedValidatedAndOptimized);
      EXPECT_GT(outcome.data.size(), small_ogg().size());
      EXPECT_EQ(decoded(outcome.data).channels, c.channels);
    }
  }
  // No fallback without optimization: the transcoded sound as it is.
  EXPECT_EQ(run(small_ogg(), kGenericOggVorbisAudio, plain(true, false)).status, kAudioTranscoded);
  // A NaN pitch never reaches the size test: transcoding refuses it.
  EXPECT_EQ(run(small_ogg(), kGenericOggVorbisAudio,
                options_with([](auto& o) { o.target_pitch = std::numeric_limits<float>::quiet_NaN(); }))
                .status,
            "error: The target pitch NaN is not valid. Please use a finite number from 0.015625 (1/64) to 64");
}

TEST(AudioFile, KeepsTheBiggerTranscodedSoundWhenTheInputCannotBeOptimized) {
  const Bytes& damaged = small_ogg_with_a_damaged_page();
  ASSERT_TRUE(run(damaged, kGenericOggVorbisAudio, plain(false, true)).status.starts_with("error: Ogg read error: "));
  const std::size_t played = decoded(damaged).frames();
  ASSERT_GT(played, 0u);
  ASSERT_LT(played, decoded(small_ogg()).frames());

  // A higher quality than the input's: transcoded, it is bigger.
  const Outcome outcome =
      run(damaged, kGenericOggVorbisAudio, options_with([](auto& o) { o.target_bitrate_control_metric = 6.0f; }));
  ASSERT_EQ(outcome.status, kAudioTranscodedValidatedAndOptimized);
  EXPECT_GT(outcome.data.size(), damaged.size());
  const auto output = decoded(outcome.data);
  EXPECT_EQ(output.channels, 1);
  // What vorbisfile played of the input, at the output's rate.
  EXPECT_NEAR(static_cast<double>(output.frames()) / static_cast<double>(output.rate),
              static_cast<double>(played) / 44100.0, 0.01);
}

TEST(AudioFile, Mp3InputNeverFallsBack) {
  const Outcome outcome = run(small_mp3(), kGenericAudio, {});
  EXPECT_EQ(outcome.status, kAudioTranscodedValidatedAndOptimized);
  EXPECT_GT(outcome.data.size(), small_mp3().size());
  EXPECT_EQ(decoded(outcome.data).channels, 1);
}

TEST(AudioFile, SilenceBecomesTheEmptyFile) {
  const Bytes empty(kEmptyAudioOggVorbisFile.begin(), kEmptyAudioOggVorbisFile.end());
  const Bytes silence = silent_wav(3000);
  const Bytes no_frames = silent_wav(0);

  EXPECT_EQ(run(silence, kGenericAudio, plain(true, false)).data, empty);
  EXPECT_EQ(run(no_frames, kGenericAudio, plain(true, false)).data, empty);
  for (const Bytes* input : {&silence, &no_frames}) {
    const Outcome optimized = run(*input, kGenericAudio, {});
    EXPECT_EQ(optimized.status, kAudioTranscodedValidatedAndOptimized);
    EXPECT_LE(optimized.data.size(), empty.size());
    EXPECT_EQ(decoded(optimized.data).frames(), 0u);
  }

  // Without the replacement the encoded silence is stored.
  AudioFileOptions keep = plain(true, false);
  keep.empty_audio_optimization = false;
  const Outcome encoded = run(silence, kGenericAudio, keep);
  EXPECT_EQ(encoded.status, kAudioTranscoded);
  const auto samples = decoded(encoded.data);
  EXPECT_EQ(samples.frames(), 3000u);
  EXPECT_EQ(samples.rate, kRate);
}

TEST(AudioFile, EmptyOggFile) {
  const Bytes empty;
  EXPECT_EQ(run(empty, kGenericOggVorbisAudio, plain(false, false)).status, kAudioCopied);
  EXPECT_TRUE(run(empty, kGenericOggVorbisAudio, plain(false, false)).data.empty());
  EXPECT_TRUE(
      run(empty, kGenericOggVorbisAudio, plain(true, false))
          .status.starts_with("error: Vorbis error: Library error: vorbisfile error calling ov_open_callbacks: "));
  EXPECT_EQ(run(empty, kGenericOggVorbisAudio, plain(false, true)).status,
            "error: Ogg read error: No Ogg capture pattern found");
}

// The granule position of the file's first page, and whether the first two
// pages carry different serials.
struct FirstPages {
  std::uint64_t granule = 0;
  bool serials_differ = false;
};
FirstPages first_pages(const Bytes& ogg) {
  const std::size_t second = page_starts(ogg).at(1);
  return {page_granule(ogg, 0), little_endian_u32(ogg, 14) != little_endian_u32(ogg, second + 14)};
}

// libvorbis builds a codebook's decode tables with work arrays on the
// stack, 12 bytes an entry, and takes codebooks of up to 2^24 - 1 entries
// (of no dimensions), unused ones included: from a thread with a worker's
// ordinary stack, such a sound is decoded on a thread of its own.
TEST(AudioFile, TheLargestCodebookDecodesFromAnOrdinaryStack) {
  const Bytes sound = testing::encode_with_oggenc({.channels = 1, .sampling_frequency = kRate, .seconds = 0.3}, "-q 3");
  const Bytes largest = sablewren::testing::ogg_with_extra_codebook(sound, (1u << 24) - 1, 0);
  Outcome outcome;
  // Sablewren refuses setup headers of more than 2^22 entries.
  const auto transcode = [&] { outcome = run(largest, kGenericOggVorbisAudio, plain(true, false)); };
  ASSERT_TRUE(run_on_stack_of(std::size_t{8} << 20, transcode));
  ASSERT_EQ(outcome.status, kAudioTranscoded);
  EXPECT_EQ(decoded(outcome.data).frames(), decoded(sound).frames());
}

// One audio page's bytes changed: its checksum fails, vorbisfile skips it
// and plays the rest, and the scan of the setup headers reads past it. Had
// the scan given up, the sound would count the largest decoding stack
// (196 MiB), which this budget does not hold.
TEST(AudioFile, AStreamWithADamagedPageThatVorbisfilePlaysIsTranscoded) {
  const Bytes sound = testing::encode_with_oggenc({.channels = 1, .sampling_frequency = kRate, .seconds = 2.0}, "-q 3");
  Bytes damaged = sound;
  damaged[damaged.size() / 2] ^= 0x55;
  const auto played = testing::decode_ogg(damaged);
  ASSERT_TRUE(played.has_value()) << "vorbisfile error " << played.error();
  ASSERT_LT(played->frames(), decoded(sound).frames());

  WeightedSemaphore budget(std::uint64_t{64} << 20);
  const Outcome outcome = run(damaged, kGenericOggVorbisAudio, plain(true, false), &budget);
  ASSERT_EQ(outcome.status, kAudioTranscoded);
  EXPECT_NEAR(static_cast<double>(decoded(outcome.data).frames()), static_cast<double>(played->frames()), 2048.0);
}

TEST(AudioFile, ObfuscatesOnlyWhenPermitted) {
  struct Case {
    bool asked;
    bool permitted;
    bool obfuscated;
  };
  for (const Case& c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
    SCOPED_TRACE(::testing::Message() << "asked " << c.asked << ", permitted " << c.permitted);
    const AudioFileOptions options = options_with([&](AudioFileOptions& o) {
      o.ogg_obfuscation = c.asked;
      o.ogg_obfuscation_permitted = c.permitted;
    });
    // The Ogg Vorbis input takes the fallback: its second optimization is
    // obfuscated alike.
    for (const Bytes* input : {&tone_wav(), &small_ogg()}) {
      const Outcome outcome = run(*input, input == &tone_wav() ? kGenericAudio : kGenericOggVorbisAudio, options);
      ASSERT_EQ(outcome.status,
                input == &small_ogg() ? kAudioTranscodingYieldedBiggerFile : kAudioTranscodedValidatedAndOptimized);
      const FirstPages pages = first_pages(outcome.data);
      EXPECT_EQ(pages.granule, c.obfuscated ? 0x8000000000000000u : 0u);
      EXPECT_EQ(pages.serials_differ, c.obfuscated);
    }
  }
}

TEST(AudioFile, MoreThanTwoChannelsFailUntranscodedToo) {
  const Bytes three_channels = testing::encode_with_oggenc({.channels = 3, .seconds = 0.2}, "-q 0");
  // A mono stream followed by a stream of three channels.
  const Bytes chained = [&] {
    Bytes first = testing::convert("oggenc -Q --serial 1 -o {out} {in}", tone_wav(), "wav", "ogg");
    const Bytes second = testing::encode_with_oggenc({.channels = 3, .seconds = 0.2}, "-q 0 --serial 2");
    first.insert(first.end(), second.begin(), second.end());
    return first;
  }();
  const std::string refused = "error: Unknown or invalid channel count. Minecraft only supports mono and stereo sounds";
  EXPECT_EQ(run(three_channels, kGenericOggVorbisAudio, {}).status, refused);
  // Untranscoded, copied or optimized, the same.
  for (const Bytes* input : {&three_channels, &chained}) {
    for (const bool optimize : {false, true}) {
      EXPECT_EQ(run(*input, kGenericOggVorbisAudio, plain(false, optimize)).status, refused)
          << (input == &chained ? "chained" : "three channels") << ", optimize " << optimize;
    }
  }
}

TEST(AudioFile, ErrorsAreAudioFileItems) {
  OptimizedPackFile file = AudioFile({.reader = testing::failing_reader_of("OggS"),
                                      .size_hint = 4,
                                      .asset_type = kGenericOggVorbisAudio,
                                      .options = {}})
                               .process();
  EXPECT_EQ(testing::items_of(std::move(file)),
            std::vector<std::string>{"!AudioFile|I/O error: " + testing::eio_text()});

  const Bytes text = testing::bytes_of("not a sound");
  EXPECT_EQ(run(text, kGenericOggVorbisAudio, plain(false, true)).status,
            "error: Ogg read error: No Ogg capture pattern found");
  const std::string undecodable = run(text, kGenericAudio, {}).status;
  EXPECT_TRUE(undecodable.starts_with("error: FFmpeg decoding error: ")) << undecodable;
}

TEST(SoundMemoryBudget, IsAQuarterOfTheAvailableMemoryButAtLeastOneGibibyte) {
  constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
  for (const auto& [available, budget] :
       {std::pair{std::uint64_t{0}, kGiB}, std::pair{2 * kGiB, kGiB}, std::pair{24 * kGiB, 6 * kGiB}}) {
    EXPECT_EQ(sound_memory_budget_bytes([&] { return SystemFacts{.available_memory_bytes = available}; }), budget)
        << available;
  }
  EXPECT_GE(sound_memory_budget().capacity(), kGiB);
}

TEST(SoundMemoryBudget, ASoundWaitsForItsMemoryAndGivesItBack) {
  const std::uint64_t needed = estimated_sound_memory(tone_wav().size(), false, {});
  WeightedSemaphore budget(needed);
  std::optional<WeightedSemaphore::Permit> other = budget.acquire(1);
  std::atomic<bool> done{false};
  std::thread worker([&] {
    EXPECT_EQ(run(tone_wav(), kGenericAudio, {}, &budget).status, kAudioTranscodedValidatedAndOptimized);
    done = true;
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(done);  // its memory does not fit beside the other holder's
  other.reset();
  worker.join();
  EXPECT_TRUE(done);
  // Everything was given back.
  auto all = budget.acquire(needed);
}

TEST(SoundMemoryBudget, ASoundAboveTheWholeBudgetFailsUnread) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  WeightedSemaphore budget(64 * kMiB);
  struct Case {
    std::uint64_t size;
    AssetType type;
    AudioFileOptions options;
    std::uint64_t estimate;
  };
  const Case cases[] = {
      // The input, the encoded output and its optimized copy, each a quarter
      // of the input, and the codecs' state.
      {40 * kMiB, kGenericAudio, {}, 40 * kMiB + 2 * 10 * kMiB + 16 * kMiB},
      // Copied Ogg Vorbis: the input alone.
      {64 * kMiB + 1, kGenericOggVorbisAudio, plain(false, false), 64 * kMiB + 1},
      {std::numeric_limits<std::uint64_t>::max(),
       kGenericOggVorbisAudio,
       {},
       std::numeric_limits<std::uint64_t>::max()},
  };
  for (const Case& c : cases) {
    int reads = 0;
    OptimizedPackFile file =
        AudioFile({.reader = std::make_unique<testing::PieceByteReader>("OggS", 8192, false, &reads),
                   .size_hint = c.size,
                   .asset_type = c.type,
                   .options = c.options},
                  &budget)
            .process();
    EXPECT_EQ(
        testing::items_of(std::move(file)),
        std::vector<std::string>{"!AudioFile|" +
                                 AudioFileError(AudioFileError::TooBigForMemory{c.size, c.estimate, 64 * kMiB}).text()})
        << c.size;
    EXPECT_EQ(reads, 0);
  }
  // Within the budget, the same options run.
  EXPECT_EQ(run(tone_wav(), kGenericAudio, {}, &budget).status, kAudioTranscodedValidatedAndOptimized);
}

// A file of 4 KB whose setup header declares 255 codebooks of 2^23 - 1
// entries: libvorbis would take 2 GiB to read its headers and 9 bytes an
// entry more, about 18 GiB, for its decode tables. It fails before
// libvorbis reads it.
TEST(SoundMemoryBudget, LibvorbisCodebooksCountBeforeTheyAreSetUp) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  constexpr std::uint64_t kEntries = (std::uint64_t{1} << 23) - 1;
  const Bytes many = sablewren::testing::ogg_with_codebooks(255, kEntries, 1);
  ASSERT_LT(many.size(), 5000u);
  WeightedSemaphore budget(4096 * kMiB);
  const std::string status = run(many, kGenericOggVorbisAudio, {}, &budget).status;
  const std::string start =
      "error: Processing this sound file of " + std::to_string(many.size()) + " bytes would take about ";
  ASSERT_TRUE(status.starts_with(start)) << status;
  EXPECT_TRUE(
      status.ends_with(" MiB of memory, more than the 4096 MiB that sounds may take. Please shorten it or "
                       "split it into several files"))
      << status;
  EXPECT_GE(std::stoull(status.substr(start.size())), 255 * kEntries * 9 / kMiB) << status;
  // Copied or optimized by Sablewren, libvorbis never sees it.
  EXPECT_EQ(run(many, kGenericOggVorbisAudio, plain(false, false), &budget).status, kAudioCopied);
}

}  // namespace
}  // namespace marrowkit
