// process_pack_file against a writer that records what it is asked.
#include "src/driver/process_pack_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "src/util/system_time.h"
#include "testing/status_notifications.h"
#include "testing/temp_dir.h"

namespace marrowkit {
namespace {

using testing::TempDir;

// Records the calls; add_file drains the data stream.
class RecordingWriter : public ZipWriter {
 public:
  // One add_file call as the writer saw it, with the stream already read to its end.
  struct Added {
    std::string name;
    std::string data;
    bool skip_compression;
    std::uint64_t size_hint;
  };

  // Answers a test sets before the call. An empty time means that there is no previous entry, and
  // an empty error means that the call succeeds.
  std::optional<SystemTime> previous_time;
  std::optional<PressleZipError> add_file_error;
  std::optional<PressleZipError> add_previous_file_error;
  std::vector<Added> added;
  std::vector<std::string> copied;

  std::optional<SystemTime> previous_file_pressle_time(std::string_view) const override {
    return previous_time;
  }
  std::expected<void, PressleZipError> add_file(std::string_view name, ChunkSource& data, bool skip_compression,
                                                std::uint64_t size_hint) override {
    // The stream is drained and the entry recorded before a prepared error is returned. A test can
    // thus see what data reached the writer even when adding fails, and any error inside the
    // stream has had its chance to come up first.
    Added entry{std::string(name), {}, skip_compression, size_hint};
    while (auto chunk = data.next()) entry.data.append(chunk->begin(), chunk->end());
    added.push_back(std::move(entry));
    if (add_file_error) return std::unexpected(*add_file_error);
    return {};
  }
  std::size_t previous_file_count() const override {
    return 0;
  }
  std::expected<void, PressleZipError> add_previous_file(std::string_view name) override {
    // Recorded before the outcome is decided, so a refused copy still shows that it was tried.
    copied.emplace_back(name);
    if (add_previous_file_error) return std::unexpected(*add_previous_file_error);
    return {};
  }
  std::expected<void, PressleZipError> finish(const std::filesystem::path&) override {
    return {};
  }
};

// The outcome of one call, the shared error flag after it, and the notifications it sent.
struct Processed {
  CandidateOutcome outcome;
  bool flag;
  std::vector<PackFileProcessed> sent;
};

class ProcessPackFileTest : public ::testing::Test {
 protected:
  // Offers one candidate for one file and returns everything the call made visible. The file
  // itself is not created here, so a test that wants it readable writes it first. The relative
  // path has to be a valid one, because the result of creating it is dereferenced unchecked.
  Processed process(const std::string& relative, std::vector<AssetType> types, Candidate candidate,
                    bool recompress = false) {
    PressleOptions options;
    options.global_options.recompress_compressed_files = recompress;
    const PackFileEntry entry{*RelativePath::create(relative), dir_.path() / relative, nullptr, {}};
    std::atomic<bool> flag{false};
    auto [sender, receiver] = StatusChannel::make(kStatusChannelCapacity);
    // Held in an optional so that the sender can be destroyed while the variable is still in
    // scope.
    std::optional<StatusSender> status_sender(std::move(sender));
    const CandidateOutcome outcome =
        process_pack_file(std::move(candidate), options, writer_, OsFilesystem(), types, entry, flag, status_sender);
    // Dropping the sender closes the channel, which gives the gathering below an end to run to.
    status_sender.reset();
    Processed result{outcome, flag.load(), {}};
    for (StatusNotification& notification : testing::receive_all(receiver)) {
      // std::get throws on another kind of notification, so a stray one fails the test.
      result.sent.push_back(std::get<PackFileProcessed>(std::move(notification)));
    }
    return result;
  }

  TempDir dir_;
  RecordingWriter writer_;
};

// JSON options do not fit a texture, so the candidate is turned down before the file is touched.
// That leaves the caller free to offer the next candidate without a failure having been recorded.
TEST_F(ProcessPackFileTest, AnUnacceptedCandidateOpensAndSendsNothing) {
  // The file does not exist: opening it would fail and be reported.
  const Processed result = process("assets/minecraft/textures/a.png", {AssetType::kGenericTexture}, JsonFileOptions{});
  EXPECT_EQ(result.outcome, CandidateOutcome::kNotAccepted);
  EXPECT_TRUE(result.sent.empty());
  EXPECT_FALSE(result.flag);
  EXPECT_TRUE(writer_.added.empty());
}

// The options would suit both asset types. The open error settles the file at the first one: a
// single report is sent, and the outcome is kDone because the file has been dealt with, even
// though it failed.
TEST_F(ProcessPackFileTest, AFileThatCannotBeOpenedFailsWithoutTryingLaterAssetTypes) {
  const Processed result = process("assets/minecraft/models/block/a.json",
                                   {AssetType::kMinecraftModel, AssetType::kGenericJson}, JsonFileOptions{});
  EXPECT_EQ(result.outcome, CandidateOutcome::kDone);
  ASSERT_EQ(result.sent.size(), 1u);
  EXPECT_EQ(result.sent[0].path, "assets/minecraft/models/block/a.json");
  EXPECT_EQ(result.sent[0].status, "Error opening pack file");
  EXPECT_TRUE(result.sent[0].error.has_value());
  EXPECT_TRUE(result.flag);
  EXPECT_TRUE(writer_.added.empty());
}

// The status is fixed by the first item of the stream. With "say hi" and then "/say hi", a chunk
// comes first, so the status is "Minified" and "say hi\n" is stored, while the later error only
// fills the error text. With the bad line first there is no data and the status is "Error". If the
// stream and the writer both fail, the stream's error is the one reported.
TEST_F(ProcessPackFileTest, TheFirstItemGivesTheStatusAndTheFirstErrorTheErrorText) {
  struct Case {
    std::string name;
    std::string contents;
    bool zip_fails;
    std::string status;
    std::string data;
    std::optional<std::string> error;
  };
  const std::string zip_error = PressleZipError::file_too_big().text();
  const std::vector<Case> cases = {
      {"error first", "/say hi\n", false, "Error", "", "Format error: Gratuitous leading slash in command at line "},
      {"error after a chunk", "say hi\n/say hi\n", false, "Minified", "say hi\n",
       "Format error: Gratuitous leading slash in command at line "},
      {"the data ends at the first error", "say hi\n/say hi\nsay ho\n", false, "Minified", "say hi\n",
       "Format error: Gratuitous leading slash in command at line "},
      {"stream error wins", "/say hi\n", true, "Error", "",
       "Format error: Gratuitous leading slash in command at line "},
      {"zip error", "say hi\n", true, "Minified", "say hi", zip_error},
      {"empty", "", false, "Copied (empty file)", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh writer per case drops the earlier records and any prepared error, which the count of
    // one below relies on.
    writer_ = RecordingWriter();
    if (c.zip_fails) writer_.add_file_error = PressleZipError::file_too_big();
    dir_.write("data/x/functions/f.mcfunction", c.contents);
    const Processed result =
        process("data/x/functions/f.mcfunction", {AssetType::kCommandFunction}, CommandFunctionFileOptions{});
    EXPECT_EQ(result.outcome, CandidateOutcome::kDone);
    ASSERT_EQ(writer_.added.size(), 1u);  // also after an error first
    EXPECT_EQ(writer_.added[0].data, c.data);
    ASSERT_EQ(result.sent.size(), 1u);
    EXPECT_EQ(result.sent[0].status, c.status);
    EXPECT_FALSE(result.sent[0].skipped);
    ASSERT_EQ(result.sent[0].error.has_value(), c.error.has_value());
    // Only the beginning is compared; the rest of the message, from the line number on, is left
    // open.
    if (c.error) {
      EXPECT_TRUE(result.sent[0].error->starts_with(*c.error)) << *result.sent[0].error;
    }
    EXPECT_EQ(result.flag, c.error.has_value());
  }
}

// The structure file is passed to the writer as not worth compressing again, and recompressing
// lifts that. The font is offered for compression either way, so the decision depends on the asset
// type and not on the file having been passed through unchanged.
TEST_F(ProcessPackFileTest, CompressedOutputSkipsCompressionUnlessRecompressing) {
  struct Case {
    std::string path;
    AssetType type;
    bool recompress;
    bool skip_compression;
  };
  const std::vector<Case> cases = {
      {"data/x/structures/s.nbt", AssetType::kNbtStructure, false, true},
      {"data/x/structures/s.nbt", AssetType::kNbtStructure, true, false},
      {"assets/x/font/f.ttf", AssetType::kTrueTypeFont, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    writer_ = RecordingWriter();
    // Five bytes are written, and the same five are expected as the size hint.
    dir_.write(c.path, "12345");
    process(c.path, {c.type}, PassthroughFileOptions{}, c.recompress);
    ASSERT_EQ(writer_.added.size(), 1u);
    EXPECT_EQ(writer_.added[0].skip_compression, c.skip_compression);
    EXPECT_EQ(writer_.added[0].size_hint, 5u);
  }
}

// Reuse is judged against the file's last status change and not its modification time alone.
// Setting the modification time back to 1,700,000,000 seconds makes the two differ widely, which
// leaves room for a stored time between them.
TEST_F(ProcessPackFileTest, ReusesAnEntryNoOlderThanTheFile) {
  const std::string path = "assets/x/models/item/a.jsonc";
  dir_.write(path, "{}");
  constexpr std::int64_t kSeconds = 1'700'000'000;
  const timespec times[2] = {{kSeconds, 0}, {kSeconds, 0}};
  // utimensat sets the modification time but cannot set the status change time; the system moves
  // that one to the present.
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_.path() / path).c_str(), times, 0), 0);
  // The file's last change: its status change, later than the
  // modification time set back.
  struct stat metadata;
  ASSERT_EQ(::stat((dir_.path() / path).c_str(), &metadata), 0);
  // The same conversion to 100-nanosecond ticks that stored times use, so the boundary cases can
  // be built by plain arithmetic: minus 1 is one tick too early, and plus 10,000,000 is one second
  // later.
  const SystemTime modified =
      static_cast<SystemTime>(*unix_time_to_ticks_since_1601(metadata.st_ctim.tv_sec, metadata.st_ctim.tv_nsec));
  // Makes sure the status change really is the later time. Otherwise the case stored one second
  // after the modification time would no longer lie before it.
  ASSERT_GT(modified, kUnixEpochSystemTime + kSeconds * 10'000'000);

  // A copy that finds the previous entry damaged has added nothing: the
  // file is made anew, as if it had changed, and nothing fails.
  struct Case {
    std::string name;
    std::optional<SystemTime> previous_time;
    std::optional<PressleZipError> copy_error;
    // tried means that a copy was asked of the writer, reused that its answer was final. They
    // differ only for a damaged previous entry, where the copy is attempted and the file is then
    // processed afresh.
    bool tried;
    bool reused;
  };
  const std::string entry_name = "assets/x/models/item/a.json";
  const std::vector<Case> cases = {
      {"no previous entry", std::nullopt, std::nullopt, false, false},
      {"stored earlier", modified - 1, std::nullopt, false, false},
      {"stored after the modification time, before the status change",
       kUnixEpochSystemTime + (kSeconds + 1) * 10'000'000, std::nullopt, false, false},
      {"stored at the same time", modified, std::nullopt, true, true},
      {"stored later", modified + 10'000'000, std::nullopt, true, true},
      {"copy fails", modified, PressleZipError::no_such_previous_file("x"), true, true},
      {"previous entry damaged", modified, PressleZipError::damaged_previous_file(entry_name), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writer_ = RecordingWriter();
    writer_.previous_time = c.previous_time;
    writer_.add_previous_file_error = c.copy_error;
    const Processed result = process(path, {AssetType::kMinecraftModelWithComments}, JsonFileOptions{});
    ASSERT_EQ(result.sent.size(), 1u);
    // Looked up, stored and reported under the name with the canonical extension.
    EXPECT_EQ(result.sent[0].path, entry_name);
    EXPECT_EQ(writer_.copied, c.tried ? std::vector<std::string>{entry_name} : std::vector<std::string>{});
    if (c.reused) {
      EXPECT_EQ(result.sent[0].status, "Copied from previous run");
      EXPECT_TRUE(writer_.added.empty());
    } else {
      EXPECT_EQ(result.sent[0].status, "Minified and debloated");
      ASSERT_EQ(writer_.added.size(), 1u);
      EXPECT_EQ(writer_.added[0].name, entry_name);
    }
    // A copy error is reported only when the copy was final. The damaged entry also returns an
    // error, but the file is remade, so neither the report nor the flag may show a failure.
    const bool fails = c.copy_error && c.reused;
    EXPECT_EQ(result.sent[0].error.has_value(), fails);
    EXPECT_EQ(result.flag, fails);
  }
}

}  // namespace
}  // namespace marrowkit
