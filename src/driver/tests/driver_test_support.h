// Helpers of the driver's tests: small packs in temporary directories, a
// run of the driver whose notifications are collected by a receiver, and a
// reader of the entries of the ZIP it wrote.
#ifndef MARROWKIT_SRC_DRIVER_TESTS_DRIVER_TEST_SUPPORT_H_
#define MARROWKIT_SRC_DRIVER_TESTS_DRIVER_TEST_SUPPORT_H_

#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "src/driver/process_pack.h"
#include "src/driver/processing_error.h"
#include "src/driver/status_notification.h"
#include "src/options/global_options.h"

namespace marrowkit::testing {

// Makes the process's system ID a fixed, high-entropy one, unless the
// environment already chose one.
void use_test_system_id();

// Options of a run over `pack` into `output`: no pack metadata step, two
// workers, entries stored uncompressed, 16 MiB of spooling buffers.
PressleOptions test_options(const std::filesystem::path& pack, const std::filesystem::path& output);

struct RunOutcome {
  std::expected<void, ProcessingError> result;
  std::vector<StatusNotification> notifications;
};

// Runs the driver on a thread of its own while this thread receives and
// keeps every notification until the channel closes.
RunOutcome run_collecting(PressleOptions options,
                          const ProcessPackServices& services = ProcessPackServices::standard());

// The PackFileProcessed notifications by path (a path twice fails the test).
std::map<std::string, PackFileProcessed> processed_by_path(const std::vector<StatusNotification>& notifications);

// A short name of each notification's variant, in order: "file", "finish",
// "notice", "previous-zip", "low-entropy", "volatile".
std::vector<std::string> notification_kinds(const std::vector<StatusNotification>& notifications);

// The entries of a ZIP the driver wrote: name -> data.
std::map<std::string, std::string> zip_entries(const std::filesystem::path& zip);

// Sets the file's last modification time.
void set_modification_time(const std::filesystem::path& path, std::int64_t unix_seconds);

}  // namespace marrowkit::testing

#endif  // MARROWKIT_SRC_DRIVER_TESTS_DRIVER_TEST_SUPPORT_H_
