// process_pack: the main processing task of a run. It creates the output ZIP
// writer (with the previous run's ZIP when processing times are stored and that
// ZIP was made with the fingerprint of this run's options, see
// options_fingerprint.h; else a notice says why it is not used), walks the pack
// directory and spawns one pack_file_task per walked entry on the processing
// runtime, at most 2 x threads alive at once, and stops walking as soon as it
// finds the shared error flag set. Once every task has ended (awaited in spawn
// order) it fails the run when the flag is set; otherwise it sends
// ZipFinishStarted, finishes the ZIP and sends the system ID warnings. It runs
// on the caller's thread.
#ifndef MARROWKIT_SRC_DRIVER_PROCESS_PACK_H_
#define MARROWKIT_SRC_DRIVER_PROCESS_PACK_H_

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "src/driver/compiled_options.h"
#include "src/driver/processing_error.h"
#include "src/driver/status_notification.h"
#include "src/driver/task_permits.h"
#include "src/pack_file/asset_type_matcher.h"
#include "src/pressle_zip/pressle_zip_settings.h"
#include "src/pressle_zip/previous_zip_source.h"
#include "src/pressle_zip/system_id.h"
#include "src/pressle_zip/zip_writer.h"
#include "src/runtime/processing_runtime.h"
#include "src/vfs/os_fs.h"

namespace marrowkit {

// What a run depends on beyond its options; standard() is the program's.
struct ProcessPackServices {
  // Creates the writer, over the previous run's ZIP or none (nullptr).
  std::function<std::expected<std::shared_ptr<ZipWriter>, PressleZipError>(
      std::unique_ptr<PreviousZipSource> previous_zip, const PressleZipSettings& settings)>
      create_writer;
  // The process's system ID when it has been computed; never computes it.
  std::function<std::optional<SystemId>()> system_id_if_computed;
  // Called as each per-file task starts, with the permits of the live
  // per-file tasks; for tests, empty otherwise.
  std::function<void(const TaskPermits& permits)> pack_file_task_started;

  // PressleZip and SystemId::get_if_computed.
  static ProcessPackServices standard();
};

// Only the ProcessingError variants Io, Zip and PackFileProcessing come
// from here.
std::expected<void, ProcessingError> process_pack(std::shared_ptr<const OsFilesystem> filesystem,
                                                  std::shared_ptr<const CompiledOptions> options,
                                                  std::optional<StatusSender> status_sender,
                                                  std::shared_ptr<const AssetTypeMatcher> matcher,
                                                  ProcessingRuntime& runtime, const ProcessPackServices& services);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_PROCESS_PACK_H_
