// pack_file_task: the task of one walked entry. It reports a walk error,
// or classifies the file by its asset types, tries the candidate options
// (the matching file_options patterns in the options file's order, then,
// only when an asset-type pattern matched, the built-in defaults) until a
// kind takes the file, and reports the file as skipped when none does.
// Every walked entry gets exactly one notification, unless the task ends
// by an exception: that is caught here, its message written to standard
// error (the library has no other channel for it) on a line that names
// the pack file, and the shared error flag set, so that the run fails once
// the other tasks are done.
#ifndef MARROWKIT_SRC_DRIVER_PACK_FILE_TASK_H_
#define MARROWKIT_SRC_DRIVER_PACK_FILE_TASK_H_

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "src/driver/compiled_options.h"
#include "src/driver/entry_claims.h"
#include "src/driver/status_notification.h"
#include "src/driver/task_permits.h"
#include "src/pack_file/asset_type_matcher.h"
#include "src/pressle_zip/zip_writer.h"
#include "src/vfs/file_walk.h"
#include "src/vfs/os_fs.h"

namespace marrowkit {

// What every per-file task of a run shares; all of it read-only but the
// writer (which locks itself) and the flag (only ever set to true).
struct PackFileTaskShared {
  std::shared_ptr<const CompiledOptions> options;
  std::shared_ptr<const AssetTypeMatcher> matcher;
  std::shared_ptr<const OsFilesystem> filesystem;
  std::shared_ptr<ZipWriter> writer;
  // Which pack file each entry name belongs to.
  std::shared_ptr<EntryClaims> entry_claims;
  std::shared_ptr<std::atomic<bool>> processing_error_flag;
  std::shared_ptr<TaskPermits> permits;
  // Called as each task starts, with the permits of the live per-file
  // tasks; for tests, empty otherwise.
  std::function<void(const TaskPermits& permits)> task_started;
};

// Never throws. `permit` and `status_sender` are dropped when it returns.
void pack_file_task(WalkItem item, TaskPermits::Permit permit, std::optional<StatusSender> status_sender,
                    const PackFileTaskShared& shared);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_PACK_FILE_TASK_H_
