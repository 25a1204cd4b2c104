/*
 * Sets up and runs the driver for the tests, then turns what it produced into plain maps and lists
 * that are easy to compare. run_collecting yields the result and the notifications, which
 * processed_by_path and notification_kinds condense, while zip_entries reads the written archive
 * back from disk.
 */
#include "src/driver/tests/driver_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <span>
#include <thread>
#include <type_traits>

#include "src/driver/run_driver.h"
#include "src/pressle_zip/tests/zip_test_support.h"
#include "testing/status_notifications.h"

namespace marrowkit::testing {

// The last argument, 0, keeps a value that is already set.
void use_test_system_id() {
  ::setenv("MARROWKIT_SYSTEM_ID", "{8c1d5f0e-3b7a-4e29-a6d4-91f2c0b8e735}", 0);
}

PressleOptions test_options(const std::filesystem::path& pack, const std::filesystem::path& output) {
  PressleOptions options;
  options.pack_directory = pack;
  GlobalOptions& global = options.global_options;
  global.validate_pack_metadata_file = false;
  global.automatic_minecraft_quirks_detection = false;
  global.automatic_asset_types_mask_detection = false;
  global.output_file_path = output;
  global.threads = 2;
  global.zip_compression_iterations = 0;
  global.spooling_buffers_size = 16;
  return options;
}

RunOutcome run_collecting(PressleOptions options, const ProcessPackServices& services) {
  use_test_system_id();
  auto [sender, receiver] = StatusChannel::make(kStatusChannelCapacity);
  std::optional<std::expected<void, ProcessingError>> result;
  // The sender moves into the thread and on into run_driver, so that no copy stays here to keep
  // the channel open after the run. The lambda is mutable because it moves from its own capture.
  std::thread runner([&, sender = std::move(sender)]() mutable {
    result = run_driver(std::move(options), std::move(sender), services);
  });
  // Receives before joining: the channel holds at most 64 notifications and a run may send more.
  std::vector<StatusNotification> notifications = receive_all(receiver);
  runner.join();
  // Reading `result` needs no lock, because the join has ended the thread that wrote it.
  return RunOutcome{std::move(*result), std::move(notifications)};
}

std::map<std::string, PackFileProcessed> processed_by_path(const std::vector<StatusNotification>& notifications) {
  std::map<std::string, PackFileProcessed> by_path;
  for (const StatusNotification& notification : notifications) {
    if (const auto* processed = std::get_if<PackFileProcessed>(&notification)) {
      // emplace keeps the first entry for a path, and its false flag reveals the second.
      EXPECT_TRUE(by_path.emplace(processed->path, *processed).second) << "reported twice: " << processed->path;
    }
  }
  return by_path;
}

std::vector<std::string> notification_kinds(const std::vector<StatusNotification>& notifications) {
  std::vector<std::string> kinds;
  for (const StatusNotification& notification : notifications) {
    kinds.push_back(std::visit(
        [](const auto& value) -> std::string {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, PackFileProcessed>) return "file";
          if constexpr (std::is_same_v<T, ZipFinishStarted>) return "finish";
          if constexpr (std::is_same_v<T, Notice>) return "notice";
          if constexpr (std::is_same_v<T, Warning>) {
            return std::visit(
                [](const auto& warning) -> std::string {
                  using W = std::decay_t<decltype(warning)>;
                  if constexpr (std::is_same_v<W, PreviousZipUnusable>) return "previous-zip";
                  if constexpr (std::is_same_v<W, LowEntropySystemId>) return "low-entropy";
                  // Only VolatileSystemId is left here. A warning type added to the variant would
                  // also be named "volatile" until it gets a branch of its own.
                  return "volatile";
                },
                value.warning);
          }
        },
        notification));
  }
  return kinds;
}

std::map<std::string, std::string> zip_entries(const std::filesystem::path& zip) {
  const Bytes bytes = read_file(zip);
  const ArchiveLayout layout = read_layout(bytes);
  std::map<std::string, std::string> entries;
  for (const CentralEntry& entry : layout.entries) {
    const std::uint64_t header = entry.local_header_offset;
    // The fixed part of a local header is 30 bytes long, and the length fields read below lie
    // within it.
    if (header + 30 > bytes.size()) {
      ADD_FAILURE() << "local header out of the file: " << entry.name;
      continue;
    }
    // Lengths are little-endian, and the shift binds tighter than the bitwise or: bytes 0x0B and
    // 0x01 give 0x10B, or 267.
    const std::size_t name_length = bytes[header + 26] | std::size_t{bytes[header + 27]} << 8;
    const std::size_t extra_length = bytes[header + 28] | std::size_t{bytes[header + 29]} << 8;
    // The data follows the local name and extra field, so the local lengths are used. A header at
    // 100 with an 11-byte name and no extra field puts the data at 141.
    const std::uint64_t data = header + 30 + name_length + extra_length;
    if (data + entry.compressed_size > bytes.size()) {
      ADD_FAILURE() << "data out of the file: " << entry.name;
      continue;
    }
    const std::span<const std::uint8_t> stored(bytes.data() + data, entry.compressed_size);
    // Method 0 means stored, so the bytes are the content itself.
    if (entry.method == 0) {
      entries[entry.name].assign(stored.begin(), stored.end());
    } else {
      SCOPED_TRACE(entry.name);
      const Bytes content = inflate(stored, entry.uncompressed_size);
      entries[entry.name].assign(content.begin(), content.end());
    }
  }
  return entries;
}

void set_modification_time(const std::filesystem::path& path, std::int64_t unix_seconds) {
  // The first element is the access time and the second the modification time; both get the same
  // value.
  const struct timespec times[2] = {{static_cast<time_t>(unix_seconds), 0}, {static_cast<time_t>(unix_seconds), 0}};
  // A failed ASSERT returns from this function only, so the calling test goes on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace marrowkit::testing
