// End-to-end runs of the driver over small packs in temporary directories,
// the notifications collected by a receiver.
#include "src/driver/run_driver.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "src/driver/tests/driver_test_support.h"
#include "src/pressle_zip/tests/zip_test_support.h"
#include "src/util/internal_error.h"
#include "testing/files.h"
#include "testing/sounds.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

using testing::notification_kinds;
using testing::processed_by_path;
using testing::run_collecting;
using testing::TempDir;
using testing::test_options;
using testing::zip_entries;

// Pairs a glob with its options. The order in which a test lists these pairs matters, as the first
// matching one that the file accepts is used.
FileOptionsEntry pattern(std::string glob, FileOptions options) {
  return {std::move(glob), std::move(options)};
}

// One pack holds a file for each kind of outcome: minified, prettified, optimized, copied, forced
// in, forced out and skipped. Files are reported under their entry names, so a.jsonc appears as
// a.json.
TEST(RunDriver, ReportsEveryFileWithTheStatusOfItsCandidate) {
  TempDir dir;
  const auto pack = dir.mkdir("pack");
  dir.write("pack/pack.mcmeta", "{ \"pack\": { \"pack_format\": 15, \"description\": \"x\" } }");
  dir.write("pack/notes.md", "not a pack file");
  dir.write("pack/LICENSE.txt", "licence");
  dir.write("pack/PRIVATE.txt", "private");
  dir.write("pack/assets/minecraft/models/item/a.jsonc", "{ \"parent\": \"item/generated\" // comment\n}");
  dir.write("pack/assets/minecraft/models/block/b.json", "{\"parent\":\"block/cube_all\"}");
  // A 1 x 1 RGBA texture with a comment and uncompressed image data.
  const std::string texture(
      "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01\x08\x06"
      "\x00\x00\x00\x1F\x15\xC4\x89\x00\x00\x00\x09\x74\x45\x58\x74\x43\x6F\x6D\x6D\x65\x6E\x74\x00\x78\xD7\xF4"
      "\x74\x08\x00\x00\x00\x10\x49\x44\x41\x54\x78\x01\x01\x05\x00\xFA\xFF\x00\x33\x66\x99\xFF\x04\x34\x02\x32"
      "\x50\x7C\x23\x1A\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82",
      94);
  dir.write("pack/assets/minecraft/textures/block/c.png", texture);
  dir.write("pack/assets/minecraft/texts/end.txt", "");
  dir.write("pack/data/x/structures/s.nbt", "nbt bytes");

  PressleOptions options = test_options(pack, dir.path() / "out.zip");
  options.global_options.zip_compression_iterations = 1;
  options.file_options = {
      pattern("LICENSE.txt", CustomFileOptions{.force_include = true}),
      pattern("PRIVATE.txt", CustomFileOptions{.force_include = false}),
      // Both match b.json; the first one is used.
      pattern("assets/*/models/block/*.json", JsonFileOptions{.minify_json = false}),
      pattern("assets/**/*.json", JsonFileOptions{.minify_json = true}),
      // No texture takes JSON options: c.png gets the default PNG record.
      pattern("assets/minecraft/textures/**", JsonFileOptions{}),
  };
  const auto outcome = run_collecting(std::move(options));
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().text();

  struct Expected {
    std::string path;
    std::string status;
    bool skipped;
  };
  // LICENSE.txt and PRIVATE.txt differ only in force_include, and notes.md matches no pattern at
  // all. A skipped file is still reported, with the skipped flag set.
  const std::vector<Expected> expected = {
      {"pack.mcmeta", "Minified", false},
      {"notes.md", "Skipped", true},
      {"LICENSE.txt", "Copied (custom asset)", false},
      {"PRIVATE.txt", "Skipped", true},
      {"assets/minecraft/models/item/a.json", "Minified and debloated", false},
      {"assets/minecraft/models/block/b.json", "Prettified and debloated", false},
      {"assets/minecraft/textures/block/c.png", "Optimized with no visible color loss", false},
      {"assets/minecraft/texts/end.txt", "Copied (empty file)", false},
      {"data/x/structures/s.nbt", "Copied", false},
  };
  const auto processed = processed_by_path(outcome.notifications);
  // Equal sizes together with the lookup of each expected path leave no room for an unexpected
  // report.
  EXPECT_EQ(processed.size(), expected.size());
  for (const Expected& file : expected) {
    SCOPED_TRACE(file.path);
    auto found = processed.find(file.path);
    ASSERT_NE(found, processed.end());
    EXPECT_EQ(found->second.status, file.status);
    EXPECT_EQ(found->second.skipped, file.skipped);
    EXPECT_FALSE(found->second.error.has_value());
  }
  // The finish notice comes after the reports of the files, since the ZIP can be completed only
  // when its entries are in.
  EXPECT_EQ(notification_kinds(outcome.notifications).back(), "finish");

  const auto entries = zip_entries(dir.path() / "out.zip");
  // The map iterates in byte order, so upper-case names come before lower-case ones. The two
  // skipped files, notes.md and PRIVATE.txt, must not appear.
  std::vector<std::string> names;
  for (const auto& [name, data] : entries) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"LICENSE.txt", "assets/minecraft/models/block/b.json",
                                             "assets/minecraft/models/item/a.json", "assets/minecraft/texts/end.txt",
                                             "assets/minecraft/textures/block/c.png", "data/x/structures/s.nbt",
                                             "pack.mcmeta"}));
  EXPECT_EQ(entries.at("LICENSE.txt"), "licence");
  EXPECT_EQ(entries.at("assets/minecraft/models/item/a.json"), "{\"parent\":\"item/generated\"}");
  // Shows that the first matching pattern won: with minify_json off the model is laid out over
  // several lines, while the second pattern would have left it without a newline.
  EXPECT_NE(entries.at("assets/minecraft/models/block/b.json").find('\n'), std::string::npos);
  EXPECT_EQ(entries.at("assets/minecraft/texts/end.txt"), "");
  // The first eight bytes are the PNG signature, so the entry is still a PNG. It has to be smaller
  // than the source, which carries a text chunk and stored, uncompressed image data.
  EXPECT_TRUE(entries.at("assets/minecraft/textures/block/c.png").starts_with(texture.substr(0, 8)));
  EXPECT_LT(entries.at("assets/minecraft/textures/block/c.png").size(), texture.size());
}

// The pattern covers .ogg and .oga but not .wav. The first two therefore get the copying options
// below, while the tone falls back to the default audio options and is transcoded. All three end
// up under an .ogg name.
TEST(RunDriver, SoundsBecomeOggEntries) {
  TempDir dir;
  const auto pack = dir.mkdir("pack");
  // A mono signal of 0.2 seconds at 22,050 Hz, about 4,410 samples, which keeps the encoding
  // short.
  const testing::Bytes wav =
      testing::wav_file(testing::test_signal({.channels = 1, .sampling_frequency = 22050, .seconds = 0.2}), 22050);
  dir.write("pack/assets/minecraft/sounds/kept.oga", "any bytes");
  dir.write("pack/assets/minecraft/sounds/empty.ogg", "");
  dir.write("pack/assets/minecraft/sounds/tone.wav", std::string(wav.begin(), wav.end()));

  PressleOptions options = test_options(pack, dir.path() / "out.zip");
  // With both switches off the sound is passed through without being decoded. That is why "any
  // bytes", which is no Ogg stream, is accepted and comes out unchanged.
  AudioFileOptions copy;
  copy.transcode_ogg = false;
  copy.two_pass_vorbis_optimization_and_validation = false;
  options.file_options = {pattern("assets/*/sounds/**/*.{ogg,oga}", copy)};
  const auto outcome = run_collecting(std::move(options));
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().text();

  const auto processed = processed_by_path(outcome.notifications);
  EXPECT_EQ(processed.at("assets/minecraft/sounds/kept.ogg").status, "Copied");
  // An empty sound under these options is plainly "Copied"; the "(empty file)" wording seen with
  // empty text files does not apply here.
  EXPECT_EQ(processed.at("assets/minecraft/sounds/empty.ogg").status, "Copied");
  EXPECT_EQ(processed.at("assets/minecraft/sounds/tone.ogg").status, "Transcoded, validated and optimized");
  const auto entries = zip_entries(dir.path() / "out.zip");
  EXPECT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries.at("assets/minecraft/sounds/kept.ogg"), "any bytes");
  EXPECT_EQ(entries.at("assets/minecraft/sounds/empty.ogg"), "");
  // An Ogg page begins with "OggS", so this tells a real stream from a WAV file that was merely
  // renamed.
  EXPECT_TRUE(entries.at("assets/minecraft/sounds/tone.ogg").starts_with("OggS"));
}

// Two pack files that become one entry: the later one fails, and its
// error names both.
TEST(RunDriver, PackFilesThatBecomeOneEntryAreBothNamed) {
  // Used as the second source of the sound case, where a WAV file and an .ogg file meet in one
  // entry name.
  const testing::Bytes wav =
      testing::wav_file(testing::test_signal({.channels = 1, .sampling_frequency = 22050, .seconds = 0.1}), 22050);
  struct Case {
    std::string entry;
    std::map<std::string, std::string> files;
  };
  const Case cases[] = {
      {"assets/minecraft/models/item/m.json",
       {{"assets/minecraft/models/item/m.json", "{}"}, {"assets/minecraft/models/item/m.jsonc", "{}"}}},
      {"assets/minecraft/sounds/s.ogg",
       {{"assets/minecraft/sounds/s.ogg", "any bytes"},
        {"assets/minecraft/sounds/s.wav", std::string(wav.begin(), wav.end())}}},
  };
  // Lets the .ogg file pass through unread, so the clash of names is the only thing that can fail.
  AudioFileOptions copy;
  copy.transcode_ogg = false;
  copy.two_pass_vorbis_optimization_and_validation = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    TempDir dir;
    for (const auto& [path, content] : c.files) dir.write("pack/" + path, content);
    PressleOptions options = test_options(dir.path() / "pack", dir.path() / "out.zip");
    options.file_options = {pattern("**/*.ogg", copy)};
    const auto outcome = run_collecting(std::move(options));
    ASSERT_FALSE(outcome.result.has_value());

    // The map sorts the files by path, so first and second are in name order, which need not be
    // the order in which the driver adds them.
    const std::string first = c.files.begin()->first;
    const std::string second = std::next(c.files.begin())->first;
    const std::string prefix = "Tried to add a file with the same path twice: " + c.entry + " (the pack files ";
    const std::string suffix = " both become this entry)";
    std::vector<std::string> errors;
    // Both files report under the same path, which processed_by_path treats as a test failure, so
    // the notifications are read directly. Each one has to be a file report, which also rules out
    // a finish notice.
    for (const StatusNotification& notification : outcome.notifications) {
      const auto* file = std::get_if<PackFileProcessed>(&notification);
      ASSERT_NE(file, nullptr);
      EXPECT_EQ(file->path, c.entry);
      if (file->error) errors.push_back(*file->error);
    }
    EXPECT_EQ(outcome.notifications.size(), 2u);
    ASSERT_EQ(errors.size(), 1u);
    // Two workers may reach the entry in either order, so the message may name the files either
    // way round.
    EXPECT_TRUE(errors[0] == prefix + first + " and " + second + suffix ||
                errors[0] == prefix + second + " and " + first + suffix)
        << errors[0];
  }
}

// The metadata notice comes first, then the warning about the previous ZIP, the files, the finish
// notice and at last the warnings about the system ID. The four file reports include the skipped
// notes.md, which is announced like the others.
TEST(RunDriver, NotificationsComeInTheirFixedOrder) {
  struct Case {
    ZipSpecConformanceLevel level;
    std::vector<std::string> kinds;
  };
  // An existing output that is no ZIP: read (and found unusable) only when
  // processing times are stored.
  const std::vector<Case> cases = {
      {ZipSpecConformanceLevel::kHigh,
       {"notice", "previous-zip", "file", "file", "file", "file", "finish", "low-entropy", "volatile"}},
      {ZipSpecConformanceLevel::kPedantic,
       {"notice", "file", "file", "file", "file", "finish", "low-entropy", "volatile"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(zip_spec_conformance_level_name(c.level));
    TempDir dir;
    dir.write("pack/assets/minecraft/texts/end.txt", "end");
    dir.write("pack/assets/minecraft/texts/splashes.txt", "splash");
    dir.write("pack/notes.md", "skipped");
    dir.write("pack/pack.mcmeta", "{\"pack\": {\"pack_format\": 15, \"description\": \"\"}}");
    // Long enough to be searched for an end record and thus refused for its content and not for
    // its length. At the pedantic level it is not read at all, and the warning is absent.
    dir.write("out.zip", "not a ZIP file, but long enough to hold an end record");
    ProcessPackServices services = ProcessPackServices::standard();
    // Replaces the system ID service with one whose ID is both low in entropy and volatile, so
    // that both closing warnings are due in the same run.
    services.system_id_if_computed = [] {
      return SystemId{.id = 1, .entropy = 0.0f, .priority = 50, .low_entropy = true, .is_volatile = true};
    };
    PressleOptions options = test_options(dir.path() / "pack", dir.path() / "out.zip");
    options.global_options.zip_spec_conformance_level = c.level;
    // Brings in the metadata step, which is the source of the first notice.
    options.global_options.automatic_minecraft_quirks_detection = true;
    const auto outcome = run_collecting(std::move(options), services);
    ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().text();
    EXPECT_EQ(notification_kinds(outcome.notifications), c.kinds);
    EXPECT_EQ(std::get<Notice>(outcome.notifications[0]).text,
              "Working around automatically detected Minecraft quirks: "
              "bad_entity_eye_layer_texture_transparency_blending");
    // The second notification is the warning only at the level that reads the old output; in the
    // other case that place belongs to a file.
    if (c.kinds[1] == "previous-zip") {
      const auto& warning = std::get<PreviousZipUnusable>(std::get<Warning>(outcome.notifications[1]).warning);
      EXPECT_EQ(warning.error, "Invalid data: EOCD signature not found at the expected position");
    }
    // Three of the four files are stored, as notes.md is skipped. It also shows that an unusable
    // previous output is a warning only: the run goes on and replaces it.
    EXPECT_EQ(zip_entries(dir.path() / "out.zip").size(), 3u);
  }
}

// Content that is no ZIP earns just a warning, but an output that cannot be read at all ends the
// run. The failure comes before the first file, so there is no notification.
TEST(RunDriver, AnOutputThatCannotBeReadBackFailsBeforeAnyFile) {
  TempDir dir;
  dir.write("pack/assets/minecraft/texts/end.txt", "end");
  // A FIFO exists under the output's name but is not a regular file that could be read back.
  ASSERT_EQ(::mkfifo((dir.path() / "out.zip").c_str(), 0600), 0);
  PressleOptions options = test_options(dir.path() / "pack", dir.path() / "out.zip");
  // The high level makes the run look at the previous output, which is what leads it to the FIFO.
  options.global_options.zip_spec_conformance_level = ZipSpecConformanceLevel::kHigh;
  const auto outcome = run_collecting(std::move(options));
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().variant(), ProcessingError::Variant::kIo);
  EXPECT_TRUE(outcome.result.error().text().starts_with("I/O error: ")) << outcome.result.error().text();
  EXPECT_TRUE(outcome.notifications.empty());
}

// Three files go through a first run, then one gets new content under its old time, one gets new
// content and a later time, and one is left alone. Only the last may be copied from the previous
// ZIP.
TEST(RunDriver, ASecondRunCopiesUnchangedFilesFromThePreviousZip) {
  TempDir dir;
  const auto pack = dir.path() / "pack";
  const auto model = dir.write("pack/assets/x/models/item/a.jsonc", "{ \"parent\": \"item/first\" }");
  const auto text = dir.write("pack/assets/minecraft/texts/end.txt", "end");
  const auto table = dir.write("pack/assets/x/font/t.bin", "first table");
  // Whole seconds since the Unix epoch, the unit in which the helper sets modification times.
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  for (const auto& file : {model, text, table}) testing::set_modification_time(file, now - 3600);
  // Creating the files and setting their times has just changed their status, and an entry is
  // reused only if it was stored no earlier than that. The pause keeps the first run from falling
  // too close to those changes.
  testing::wait_for_the_next_half_second();
  auto options = [&] {
    // The conformance level has to be one that stores processing times; without them the second
    // run would have nothing to compare the files with.
    PressleOptions high = test_options(pack, dir.path() / "out.zip");
    high.global_options.zip_spec_conformance_level = ZipSpecConformanceLevel::kHigh;
    return high;
  };

  const auto first = run_collecting(options());
  ASSERT_TRUE(first.result.has_value()) << first.result.error().text();
  // Confirms that the first run really processed the model, so the same status in the second run
  // means that it was processed again.
  EXPECT_EQ(processed_by_path(first.notifications).at("assets/x/models/item/a.json").status, "Minified and debloated");

  // Changed content under the old time, as a copy that keeps it makes: its
  // status changed after the first run, so it is processed again.
  dir.write("pack/assets/x/models/item/a.jsonc", "{ \"parent\": \"item/second\" }");
  // Puts the modification time back where it was. Only the status change time now gives the new
  // content away, and the system does not let a program set that one back.
  testing::set_modification_time(model, now - 3600);
  // Touched after the first run: processed again.
  dir.write("pack/assets/x/font/t.bin", "second table");
  // A modification time one hour ahead is later than anything the first run can have stored.
  testing::set_modification_time(table, now + 3600);

  const auto second = run_collecting(options());
  ASSERT_TRUE(second.result.has_value()) << second.result.error().text();
  const auto processed = processed_by_path(second.notifications);
  // Three reports for three files: a copied entry is announced in the same way as a processed one.
  ASSERT_EQ(processed.size(), 3u);
  EXPECT_EQ(processed.at("assets/x/models/item/a.json").status, "Minified and debloated");
  EXPECT_EQ(processed.at("assets/minecraft/texts/end.txt").status, "Copied from previous run");
  EXPECT_EQ(processed.at("assets/x/font/t.bin").status, "Copied");
  const auto entries = zip_entries(dir.path() / "out.zip");
  // The contents are checked as well as the statuses, because a stale copy would still give a
  // well-formed ZIP.
  EXPECT_EQ(entries.at("assets/x/models/item/a.json"), "{\"parent\":\"item/second\"}");
  EXPECT_EQ(entries.at("assets/minecraft/texts/end.txt"), "end");
  EXPECT_EQ(entries.at("assets/x/font/t.bin"), "second table");
}

// Two files are bound to fail, one by its content and one when it is opened, next to one that is
// fine. The run must end in an error and leave the output path as it found it, whether that was
// empty or held a file.
TEST(RunDriver, FailingFilesFailTheRunWithoutTouchingTheOutput) {
  TempDir dir;
  dir.write("pack/assets/minecraft/models/block/bad.json", "{");
  dir.write("pack/assets/minecraft/texts/splashes.txt", "fine");
  // A FIFO in the pack cannot be taken as a regular file, and the driver has to report it as an
  // open error instead of waiting for somebody to write to it.
  ASSERT_EQ(::mkfifo((dir.path() / "pack/assets/minecraft/texts/end.txt").c_str(), 0600), 0);
  const auto output = dir.path() / "out.zip";

  for (const bool previous_output : {false, true}) {
    SCOPED_TRACE(previous_output ? "with a previous output" : "without a previous output");
    if (previous_output) dir.write("out.zip", "previous output");
    const auto outcome = run_collecting(test_options(dir.path() / "pack", output));
    ASSERT_FALSE(outcome.result.has_value());
    // The run's own error is a general one; which file failed and why is told only by the
    // notifications.
    EXPECT_EQ(outcome.result.error().variant(), ProcessingError::Variant::kPackFileProcessing);
    EXPECT_EQ(outcome.result.error().text(), "An error occurred while processing a pack file");

    const auto kinds = notification_kinds(outcome.notifications);
    // No finish notice means that writing the ZIP to its destination was not begun, which is why
    // the output can stay untouched.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "finish"), 0);
    const auto processed = processed_by_path(outcome.notifications);
    // The test does not demand a report for each file, because a run that has seen a failure need
    // not go through the rest. It checks the reports that came and asks for at least one failure
    // among them.
    ASSERT_FALSE(processed.empty());
    std::size_t failures = 0;
    for (const auto& [path, file] : processed) {
      if (path == "assets/minecraft/models/block/bad.json") {
        EXPECT_EQ(file.status, "Error");
      }
      if (path == "assets/minecraft/texts/end.txt") {
        EXPECT_EQ(file.status, "Error opening pack file");
      }
      if (file.error) ++failures;
      EXPECT_FALSE(file.skipped);
    }
    EXPECT_GE(failures, 1u);

    if (previous_output) {
      // Compares the whole content, so a truncated or partly overwritten file would be noticed.
      EXPECT_EQ(testing::read_file(output), testing::bytes_of("previous output"));
    } else {
      EXPECT_FALSE(std::filesystem::exists(output));
    }
  }
}

// A link to nowhere makes the directory walk itself fail. There is no pack file to blame, so the
// report goes under the path "-" with a status of its own.
TEST(RunDriver, AWalkErrorIsReportedAsADirectoryScanError) {
  TempDir dir;
  dir.write("pack/assets/minecraft/texts/end.txt", "end");
  std::filesystem::create_symlink(dir.path() / "missing", dir.path() / "pack/broken");

  const auto outcome = run_collecting(test_options(dir.path() / "pack", dir.path() / "out.zip"));
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().text(), "An error occurred while processing a pack file");
  const auto processed = processed_by_path(outcome.notifications);
  ASSERT_TRUE(processed.contains("-"));
  EXPECT_EQ(processed.at("-").status, "Pack directory scan error");
  ASSERT_TRUE(processed.at("-").error.has_value());
  // Only the start of the message is fixed here; what follows depends on the path and on the
  // system.
  EXPECT_TRUE(processed.at("-").error->starts_with("IO error for operation on ")) << *processed.at("-").error;

  // The same without anybody listening.
  auto quiet = run_driver(test_options(dir.path() / "pack", dir.path() / "out.zip"), std::nullopt,
                          ProcessPackServices::standard());
  // Without a sender the scan error cannot be announced, yet it still has to turn into a failed
  // result.
  ASSERT_FALSE(quiet.has_value());
  EXPECT_EQ(quiet.error().variant(), ProcessingError::Variant::kPackFileProcessing);
}

// A writer whose entry `target` is made from a stream that throws once
// every other entry has been added.
class ThrowingWriter : public ZipWriter {
 public:
  // The last argument is the number of entries to wait for. It has to match the number of files
  // other than the target that reach add_file, or the wait in the stream would not end.
  ThrowingWriter(std::shared_ptr<ZipWriter> inner, std::string target, std::size_t others)
      : inner_(std::move(inner)), target_(std::move(target)), others_(others) {}

  std::optional<SystemTime> previous_file_pressle_time(std::string_view name) const override {
    return inner_->previous_file_pressle_time(name);
  }
  std::expected<void, PressleZipError> add_file(std::string_view name, ChunkSource& data, bool skip,
                                                std::uint64_t size_hint) override {
    // Other entries go straight to the real writer. The lock is taken only after that, so they can
    // be written at the same time, and the count goes up even when adding failed, so that the
    // waiting stream is not left hanging.
    if (name != target_) {
      auto added = inner_->add_file(name, data, skip, size_hint);
      std::lock_guard lock(mutex_);
      ++added_;
      added_signal_.notify_all();
      return added;
    }
    // Stands in for the target's data. It ignores the real stream and throws from inside the inner
    // writer's read, the place where a fault in processing would come up.
    struct Throwing : ChunkSource {
      ThrowingWriter& writer;
      explicit Throwing(ThrowingWriter& w) : writer(w) {}
      std::optional<std::span<const std::uint8_t>> next() override {
        std::unique_lock lock(writer.mutex_);
        // Waiting for the others first makes the result repeatable: their reports are due before
        // the exception can end the run. The predicate also covers the case where they finished
        // before the wait began.
        writer.added_signal_.wait(lock, [&] { return writer.added_ == writer.others_; });
        internal_error("the kind broke");
      }
    } throwing(*this);
    // The inner writer is called with the throwing stream, so the exception passes through its
    // code and then out of this method.
    return inner_->add_file(name, throwing, skip, size_hint);
  }
  std::size_t previous_file_count() const override {
    return inner_->previous_file_count();
  }
  std::expected<void, PressleZipError> add_previous_file(std::string_view name) override {
    return inner_->add_previous_file(name);
  }
  std::expected<void, PressleZipError> finish(const std::filesystem::path& path) override {
    return inner_->finish(path);
  }

 private:
  std::shared_ptr<ZipWriter> inner_;
  std::string target_;
  std::size_t others_;
  std::mutex mutex_;
  std::condition_variable added_signal_;
  // Guarded by mutex_, as it is raised by the worker threads and read by the waiting stream.
  std::size_t added_ = 0;
};

// An exception in one task must not bring down the process or cut off the other tasks. It becomes
// a line on standard error and a failed run.
TEST(RunDriver, AnExceptionInOneFileFailsTheRunAfterTheOthersFinish) {
  TempDir dir;
  const std::vector<std::string> others = {"assets/minecraft/texts/end.txt", "assets/minecraft/texts/credits.txt",
                                           "assets/minecraft/a.bin"};
  for (const std::string& path : others) dir.write("pack/" + path, path);
  dir.write("pack/assets/minecraft/texts/splashes.txt", "boom");

  ProcessPackServices services = ProcessPackServices::standard();
  // Wraps the standard writer and hands a creation error on unchanged, so that everything except
  // the target entry behaves as in a normal run.
  services.create_writer =
      [&](std::unique_ptr<PreviousZipSource> previous,
          const PressleZipSettings& settings) -> std::expected<std::shared_ptr<ZipWriter>, PressleZipError> {
    auto inner = ProcessPackServices::standard().create_writer(std::move(previous), settings);
    if (!inner) return inner;
    return std::make_shared<ThrowingWriter>(std::move(*inner), "assets/minecraft/texts/splashes.txt", others.size());
  };
  PressleOptions options = test_options(dir.path() / "pack", dir.path() / "out.zip");
  // The target's task blocks its worker until the other entries are in, so a second worker is
  // needed to add them. With four permits for four files, the walk can also spawn each task while
  // the blocked one keeps its permit.
  options.global_options.threads = 2;  // four permits: every file is spawned

  ::testing::internal::CaptureStderr();
  const auto outcome = run_collecting(std::move(options), services);
  const std::string standard_error = ::testing::internal::GetCapturedStderr();

  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().text(), "An error occurred while processing a pack file");
  // The line names the file and carries the exception's text, which is the only place where the
  // cause can be read.
  EXPECT_NE(
      standard_error.find("Internal error while processing assets/minecraft/texts/splashes.txt: the kind broke\n"),
      std::string::npos)
      << standard_error;
  const auto processed = processed_by_path(outcome.notifications);
  // The target is absent from the reports: three files were announced, not four, because its task
  // ended in the exception before it could send one.
  EXPECT_EQ(processed.size(), others.size());
  for (const std::string& path : others) {
    ASSERT_TRUE(processed.contains(path)) << path;
    EXPECT_FALSE(processed.at(path).error.has_value());
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.zip"));
}

// One worker gives 2 x 1 = 2 permits. Twenty files are far more than that, so the walk has to wait
// for permits again and again.
TEST(RunDriver, WithOneThreadAtMostTwoPerFileTasksLive) {
  TempDir dir;
  for (int i = 0; i < 20; ++i) dir.write("pack/assets/minecraft/f/" + std::to_string(i) + ".bin", "data");

  std::mutex mutex;
  std::size_t most_live = 0;
  std::size_t started = 0;
  std::vector<std::string> thread_names;
  ProcessPackServices services = ProcessPackServices::standard();
  // Called from the per-file tasks, so it can look at the permits in use and at the name of the
  // worker thread while the task is alive.
  services.pack_file_task_started = [&](const TaskPermits& permits) {
    // Linux limits a thread name to 15 characters and a terminating zero, so 16 bytes hold any
    // name, and the expected "marrowkiter-wor" is exactly 15 characters long.
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    std::lock_guard lock(mutex);
    // The first task stays until a second permit is taken, so the peak is certain to reach 2 and
    // does not depend on timing. If only one permit were ever given out, this loop would not end.
    if (started++ == 0) {
      // Let the walk run ahead as far as it may.
      while (permits.in_use() < 2) std::this_thread::yield();
    }
    most_live = std::max(most_live, permits.in_use());
    thread_names.emplace_back(name);
  };
  PressleOptions options = test_options(dir.path() / "pack", dir.path() / "out.zip");
  options.global_options.threads = 1;
  const auto outcome = run_collecting(std::move(options), services);
  ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().text();
  EXPECT_EQ(started, 20u);
  // An exact match: below 2 the second permit would go unused, and above 2 the bound would be
  // broken.
  EXPECT_EQ(most_live, 2u);
  for (const std::string& name : thread_names) EXPECT_EQ(name, "marrowkiter-wor");
  EXPECT_EQ(processed_by_path(outcome.notifications).size(), 20u);
}

// A hundred files and a finish notice are more than the channel takes, so the driver has to wait
// for the receiver. Nothing may be dropped to make room.
TEST(RunDriver, ASlowReceiverNeverHoldsMoreThan64Notifications) {
  TempDir dir;
  for (int i = 0; i < 100; ++i) dir.write("pack/assets/minecraft/f/" + std::to_string(i) + ".bin", "data");
  testing::use_test_system_id();

  auto [sender, receiver] = StatusChannel::make(kStatusChannelCapacity);
  std::optional<std::expected<void, ProcessingError>> result;
  // The driver needs a thread of its own, because it will block on the full channel while this
  // thread holds back. The sender is moved in, so the channel closes once the driver is done with
  // it.
  std::thread runner([&, sender = std::move(sender)]() mutable {
    result = run_driver(test_options(dir.path() / "pack", dir.path() / "out.zip"), std::move(sender),
                        ProcessPackServices::standard());
  });
  // Receive nothing until the channel is full.
  while (receiver.queued() < kStatusChannelCapacity) std::this_thread::yield();
  std::size_t files = 0;
  std::size_t finishes = 0;
  for (;;) {
    EXPECT_LE(receiver.queued(), kStatusChannelCapacity);
    // Anything other than a notification means that the channel has closed and been emptied, and
    // this ends the loop.
    auto received = receiver.receive();
    auto* notification = std::get_if<StatusNotification>(&received);
    if (notification == nullptr) break;
    if (std::holds_alternative<PackFileProcessed>(*notification)) ++files;
    if (std::holds_alternative<ZipFinishStarted>(*notification)) ++finishes;
  }
  runner.join();
  // The result was written by the other thread, so it may be read only after the join.
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->has_value());
  // All hundred reports arrived although the sender was held up, so waiting did not cost a
  // notification.
  EXPECT_EQ(files, 100u);
  EXPECT_EQ(finishes, 1u);
}

// Three runs over one pack: with a listener, with no sender at all, and with a sender whose
// receiver is already gone. The last must not be taken for an error, since losing the audience
// says nothing about the pack.
TEST(RunDriver, RunsTheSameWithoutAReceiver) {
  TempDir dir;
  dir.write("pack/assets/minecraft/texts/end.txt", "end");
  dir.write("pack/assets/minecraft/models/block/b.json", "{ \"parent\": \"block/cube_all\" }");
  dir.write("pack/notes.md", "skipped");
  testing::use_test_system_id();

  const auto heard = run_collecting(test_options(dir.path() / "pack", dir.path() / "heard.zip"));
  ASSERT_TRUE(heard.result.has_value());

  auto unheard = run_driver(test_options(dir.path() / "pack", dir.path() / "none.zip"), std::nullopt,
                            ProcessPackServices::standard());
  ASSERT_TRUE(unheard.has_value()) << unheard.error().text();

  auto [sender, receiver] = StatusChannel::make(kStatusChannelCapacity);
  { StatusReceiver gone = std::move(receiver); }
  // The receiver was destroyed in the scope just closed, so each notification of this run meets a
  // channel that nobody reads.
  auto unheeded = run_driver(test_options(dir.path() / "pack", dir.path() / "gone.zip"), std::move(sender),
                             ProcessPackServices::standard());
  ASSERT_TRUE(unheeded.has_value()) << unheeded.error().text();

  // Compares names and data of the entries and not the ZIP files byte by byte.
  EXPECT_EQ(zip_entries(dir.path() / "none.zip"), zip_entries(dir.path() / "heard.zip"));
  EXPECT_EQ(zip_entries(dir.path() / "gone.zip"), zip_entries(dir.path() / "heard.zip"));
}

// Format 15 leaves out legacy language files, and skip_pack_icon leaves out pack.png, so both are
// skipped in either case. Without OptiFine its .json file is still taken, but as plain JSON:
// "Minified" and not "Minified and debloated". The .properties file has no such fallback and is
// skipped.
TEST(RunDriver, TheMaskLeavesOutWhatTheGameVersionAndTheOptionsExclude) {
  struct Case {
    bool allow_optifine;
    std::map<std::string, std::string> statuses;
  };
  const std::vector<Case> cases = {
      {false,
       {{"pack.mcmeta", "Minified"},
        {"pack.png", "Skipped"},
        {"assets/minecraft/lang/en_us.lang", "Skipped"},
        {"assets/minecraft/optifine/cit/a.json", "Minified"},
        {"assets/minecraft/optifine/sky/world0/sky1.properties", "Skipped"}}},
      {true,
       {{"pack.mcmeta", "Minified"},
        {"pack.png", "Skipped"},
        {"assets/minecraft/lang/en_us.lang", "Skipped"},
        {"assets/minecraft/optifine/cit/a.json", "Minified and debloated"},
        {"assets/minecraft/optifine/sky/world0/sky1.properties", "Minified"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allow_optifine ? "with OptiFine" : "without mods");
    TempDir dir;
    dir.write("pack/pack.mcmeta", "{\"pack\": {\"pack_format\": 15, \"description\": \"\"}}");
    dir.write("pack/pack.png", "png");
    dir.write("pack/assets/minecraft/lang/en_us.lang", "a=b\n");
    dir.write("pack/assets/minecraft/optifine/cit/a.json", "{}");
    dir.write("pack/assets/minecraft/optifine/sky/world0/sky1.properties", "a=b\n");
    PressleOptions options = test_options(dir.path() / "pack", dir.path() / "out.zip");
    // The mask is derived from pack_format, so the metadata file is read and checked in this run.
    options.global_options.validate_pack_metadata_file = true;
    options.global_options.automatic_asset_types_mask_detection = true;
    options.global_options.skip_pack_icon = true;
    if (c.allow_optifine) options.global_options.allow_mods.insert(MinecraftMod::kOptiFine);
    const auto outcome = run_collecting(std::move(options));
    ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().text();
    // Reduces the reports to their statuses so that one comparison covers paths, statuses and the
    // absence of further files.
    std::map<std::string, std::string> statuses;
    for (const auto& [path, file] : processed_by_path(outcome.notifications)) statuses[path] = file.status;
    EXPECT_EQ(statuses, c.statuses);
  }
}

// The cases remove one fault at a time to show the order of the checks. The first has a bad glob,
// a file as pack and a directory as output, and the glob is reported. Without the glob the pack is
// reported, and with a good pack the output is.
TEST(RunDriver, RejectsBadPatternsBeforeBadPaths) {
  TempDir dir;
  dir.write("file", "not a directory");
  dir.mkdir("pack");
  dir.mkdir("directory");
  struct Case {
    std::string pack;
    std::string output;
    std::vector<FileOptionsEntry> patterns;
    ProcessingError::Variant variant;
    std::string text;
    // Turns on the metadata step for a single case; the others run without it.
    bool pack_meta = false;
  };
  const std::vector<Case> cases = {
      {"file",
       "directory",
       {pattern("[a-", JsonFileOptions{})},
       ProcessingError::Variant::kInvalidFileGlobPattern,
       "Invalid file glob pattern: error parsing glob '[a-': unclosed character class; missing ']'"},
      {"file",
       "directory",
       {},
       ProcessingError::Variant::kInvalidFileType,
       "Invalid file type: The pack directory path must refer to a directory, not a file"},
      {"pack",
       "directory",
       {},
       ProcessingError::Variant::kInvalidFileType,
       "Invalid file type: The output file path must refer to a file, not a directory"},
      // A missing pack directory is reported by name, whether the metadata
      // step or the walk would have met it first.
      {"missing",
       "directory",
       {},
       ProcessingError::Variant::kIo,
       "I/O error: Cannot read the pack directory " + (dir.path() / "missing").string() + ": " +
           IoError::from_errno(ENOENT).text(),
       true},
      {"file/pack",
       "out.zip",
       {},
       ProcessingError::Variant::kIo,
       "I/O error: Cannot read the pack directory " + (dir.path() / "file/pack").string() + ": " +
           IoError::from_errno(ENOTDIR).text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PressleOptions options = test_options(dir.path() / c.pack, dir.path() / c.output);
    options.file_options = c.patterns;
    options.global_options.validate_pack_metadata_file = c.pack_meta;
    const auto outcome = run_collecting(std::move(options));
    ASSERT_FALSE(outcome.result.has_value());
    EXPECT_EQ(outcome.result.error().variant(), c.variant);
    // Compares the beginning only, so a message may say more after the expected text.
    EXPECT_TRUE(outcome.result.error().text().starts_with(c.text)) << outcome.result.error().text();
    EXPECT_TRUE(outcome.notifications.empty());
    // None of the refusals may leave an output behind, including the case whose output path was a
    // usable one.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.zip"));
  }
}

// An output that cannot be made is found before any file is processed,
// by the output path as the options give it; the probe leaves nothing
// behind and never touches a file already there.
TEST(RunDriver, AnOutputThatCannotBeCreatedIsReportedByName) {
  TempDir dir;
  dir.write("pack/assets/minecraft/texts/end.txt", "end");
  dir.write("file", "not a directory");
  // The link's target is relative to the link's own directory and lies in a directory that does
  // not exist. The link itself is there, but creating a file through it fails with ENOENT.
  std::filesystem::create_symlink("missing/out.zip", dir.path() / "dangling.zip");
  struct Case {
    std::string output;
    int error;
  };
  // A parent that does not exist gives ENOENT, and a parent that is a regular file gives ENOTDIR.
  // For the dangling link the message shows the link's path, as the options gave it, and not the
  // target.
  const Case cases[] = {{"missing/out.zip", ENOENT}, {"file/out.zip", ENOTDIR}, {"dangling.zip", ENOENT}};
  for (const Case& c : cases) {
    const auto output = dir.path() / c.output;
    const auto outcome = run_collecting(test_options(dir.path() / "pack", output));
    ASSERT_FALSE(outcome.result.has_value()) << c.output;
    EXPECT_EQ(outcome.result.error().variant(), ProcessingError::Variant::kIo);
    EXPECT_EQ(outcome.result.error().text(), "I/O error: Cannot write the output file " + output.string() + ": " +
                                                 IoError::from_errno(c.error).text());
    EXPECT_TRUE(outcome.notifications.empty());
  }

  // Probed, then refused by a later check.
  std::filesystem::create_hard_link(dir.path() / "pack/assets/minecraft/texts/end.txt", dir.path() / "out.zip");
  // out.zip now shares its data with a file of the pack. Opening it for writing would work, so the
  // probe passes and the refusal comes from the comparison with the pack's files.
  const auto refused = run_collecting(test_options(dir.path() / "pack", dir.path() / "out.zip"));
  ASSERT_FALSE(refused.result.has_value());
  EXPECT_EQ(refused.result.error().variant(), ProcessingError::Variant::kOutputIsPackFile);
  // Had the probe truncated the file, the pack's own text would be lost too, since both names lead
  // to the same data.
  EXPECT_EQ(testing::read_text_file(dir.path() / "out.zip"), "end");
  // The full listing shows that neither the failed probes nor the passed one left a file in the
  // directory.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"dangling.zip", "file", "out.zip", "pack"}));
}

// A request for more workers than the system can run comes back as an error of the run, before any
// file is processed, and not as an exception out of the thread library.
TEST(RunDriver, AThreadsValueTheSystemCannotStartIsAProcessingError) {
  TempDir dir;
  dir.write("pack/assets/minecraft/texts/end.txt", "end");
  PressleOptions options = test_options(dir.path() / "pack", dir.path() / "out.zip");
  // 2^62 workers would need twice as many permits, 2^63, which is one more than a signed 64-bit
  // count can hold. The value thus tries the arithmetic as well as the system's limit.
  options.global_options.threads = std::uint64_t{1} << 62;
  const auto outcome = run_collecting(std::move(options));
  ASSERT_FALSE(outcome.result.has_value());
  EXPECT_EQ(outcome.result.error().variant(), ProcessingError::Variant::kProcessingRuntime);
  const std::string& text = outcome.result.error().text();
  // The limit in the middle of the message depends on the machine, so only the text before and
  // after it is compared.
  EXPECT_TRUE(
      text.starts_with("Could not start the processing threads: the `threads` option asks for "
                       "4611686018427387904 worker threads, more than the "))
      << text;
  EXPECT_TRUE(text.ends_with(" threads this system can run at once. Choose a lower value")) << text;
  EXPECT_TRUE(outcome.notifications.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.zip"));
}

// A temporary directory that cannot take files fails the run once, naming
// it, before any file is processed (and could fail on it).
TEST(RunDriver, AnUnusableTemporaryDirectoryIsReportedOnceByName) {
  TempDir dir;
  dir.write("pack/assets/minecraft/texts/end.txt", "end");
  // A regular file used as a directory, which gives ENOTDIR where the absent directory gives
  // ENOENT.
  const std::string not_a_directory = dir.write("file").string();
  const char* previous = std::getenv("TMPDIR");
  // The value is copied because the pointer from getenv may not outlive the setenv calls below.
  // The optional keeps an unset variable apart from an empty one.
  const std::optional<std::string> restore = previous ? std::optional<std::string>(previous) : std::nullopt;
  struct Case {
    std::string tmpdir;
    int error;
  };
  const Case cases[] = {{(dir.path() / "missing").string(), ENOENT}, {not_a_directory, ENOTDIR}};
  for (const Case& c : cases) {
    ::setenv("TMPDIR", c.tmpdir.c_str(), 1);
    PressleOptions options = test_options(dir.path() / "pack", dir.path() / "out.zip");
    options.global_options.spooling_buffers_size = 0;  // every buffer would spill
    const auto outcome = run_collecting(std::move(options));
    ASSERT_FALSE(outcome.result.has_value()) << c.tmpdir;
    EXPECT_EQ(outcome.result.error().variant(), ProcessingError::Variant::kIo);
    // The message gives the directory as TMPDIR named it, along with the system's reason, and it
    // comes as the result of the run and not as one error for each file.
    EXPECT_EQ(outcome.result.error().text(),
              "I/O error: Cannot create temporary files in the temporary directory " + c.tmpdir +
                  " (TMPDIR may name another one): " + IoError::from_errno(c.error).text());
    EXPECT_TRUE(outcome.notifications.empty());
  }
  // The environment belongs to the whole process, so later tests would otherwise inherit a
  // directory that cannot be used.
  if (restore) {
    ::setenv("TMPDIR", restore->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// An output file inside the pack directory is the run's own file: the next
// run neither skips nor stores it, force-included or not, and the run's
// temporary files beside it are never walked either.
TEST(RunDriver, TheOutputFileAndTheRunsTemporaryFilesAreNoPackFiles) {
  TempDir dir;
  const auto pack = dir.path() / "pack";
  dir.write("pack/assets/minecraft/texts/end.txt", "end");
  dir.write("pack/notes.zip", "a ZIP of the pack's own");
  // The two dot names look alike on purpose: the first has the form of the run's temporary files
  // and must be passed over, while the second only shares the beginning and has to be treated as
  // an ordinary pack file.
  dir.write("pack/.tmpAb12Cd", "left by an interrupted run");
  dir.write("pack/.tmp_notes", "a file of the pack");
  for (const bool force_include : {false, true}) {
    SCOPED_TRACE(force_include ? "force-included" : "skipped");
    PressleOptions options = test_options(pack, pack / "out.zip");
    // With hidden files walked, the names starting with a dot are no longer filtered out as
    // hidden, so passing over the temporary one has to come from its name.
    options.global_options.ignore_system_and_hidden_files = false;
    // The glob matches out.zip as well as notes.zip, so it would pull the output into itself if
    // the output were not left out beforehand.
    if (force_include) options.file_options = {pattern("*.zip", CustomFileOptions{.force_include = true})};
    // The first run puts out.zip inside the pack, and the second one then meets it during the
    // walk. The options are passed by copy because both runs need them.
    for (int run = 0; run < 2; ++run) {
      const auto outcome = run_collecting(options);
      ASSERT_TRUE(outcome.result.has_value()) << outcome.result.error().text();
      std::map<std::string, std::string> statuses;
      for (const auto& [path, file] : processed_by_path(outcome.notifications)) statuses[path] = file.status;
      // The whole map is compared, so out.zip and the temporary file must not show up even as
      // skipped.
      EXPECT_EQ(statuses, (std::map<std::string, std::string>{
                              {".tmp_notes", "Skipped"},
                              {"assets/minecraft/texts/end.txt", "Copied"},
                              {"notes.zip", force_include ? "Copied (custom asset)" : "Skipped"}}))
          << "run " << run;
    }
    const auto entries = zip_entries(pack / "out.zip");
    EXPECT_FALSE(entries.contains("out.zip"));
    EXPECT_EQ(entries.contains("notes.zip"), force_include);
  }
}

// An output path that names one of the pack's files, under any name that
// leads to it, is refused before anything is processed; the file is left
// as it was.
TEST(RunDriver, AnOutputThatIsAPackFileIsRefusedByName) {
  TempDir dir;
  const auto pack = dir.path() / "pack";
  const auto model = dir.write("pack/assets/minecraft/models/block/stone.json", "{\"parent\": \"block/cube_all\"}");
  dir.write("pack/assets/minecraft/texts/end.txt", "end");
  std::filesystem::create_symlink(model, dir.path() / "link.zip");
  std::filesystem::create_hard_link(model, dir.path() / "hard.zip");
  for (const auto& output : {model, dir.path() / "link.zip", dir.path() / "hard.zip"}) {
    const auto outcome = run_collecting(test_options(pack, output));
    ASSERT_FALSE(outcome.result.has_value()) << output;
    EXPECT_EQ(outcome.result.error().variant(), ProcessingError::Variant::kOutputIsPackFile);
    // The message gives the output as the options spelled it and then the pack's own relative
    // path, so the user can see the connection behind a link.
    EXPECT_EQ(outcome.result.error().text(),
              "The output file would overwrite one of the pack's own files: " + output.string() +
                  " is assets/minecraft/models/block/stone.json in "
                  "the pack");
    EXPECT_TRUE(outcome.notifications.empty());
    // Checked after each attempt: through any of the three names, a write would have changed this
    // file.
    EXPECT_EQ(testing::read_text_file(model), "{\"parent\": \"block/cube_all\"}");
  }
}

}  // namespace
}  // namespace marrowkit
