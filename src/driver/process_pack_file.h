// process_pack_file: one pack file tried with one candidate. When one of
// the file's asset types accepts the candidate, the file is opened, its
// kind built, and its entry either copied from the previous run's ZIP (the
// file has not changed since, and the entry's stored bytes check out) or
// made from the kind's stream; then the
// file's one PackFileProcessed notification is sent, and a failure sets
// the shared error flag. Otherwise nothing is opened or sent. A texture
// record gets keep_pixel_size set from the file's path and from whether a
// metadata file lies beside it (texture_pixel_size.h).
//
// Statuses: "Error opening pack file", "Copied from previous run", the
// first stream item's status, "Error" when that item is an error, and
// "Copied (empty file)" for a stream without items. The error text is the
// first stream error's, else the ZIP writer's.
#ifndef MARROWKIT_SRC_DRIVER_PROCESS_PACK_FILE_H_
#define MARROWKIT_SRC_DRIVER_PROCESS_PACK_FILE_H_

#include <atomic>
#include <optional>
#include <span>

#include "src/driver/candidate.h"
#include "src/driver/status_notification.h"
#include "src/options/global_options.h"
#include "src/pack_file/asset_type.h"
#include "src/pressle_zip/zip_writer.h"
#include "src/vfs/os_fs.h"
#include "src/vfs/pack_file_entry.h"

namespace marrowkit {

enum class CandidateOutcome {
  // No asset type of the file takes the candidate; nothing happened.
  kNotAccepted,
  // A kind took the file: it was stored, reused or reported as failed, and
  // its notification has been sent.
  kDone,
};

// `asset_types`: the file's asset types in ascending order. `candidate`
// has its quirk fields set. Of `options` only recompress_compressed_files
// is read.
CandidateOutcome process_pack_file(Candidate candidate, const PressleOptions& options, ZipWriter& writer,
                                   const OsFilesystem& filesystem, std::span<const AssetType> asset_types,
                                   const PackFileEntry& entry, std::atomic<bool>& processing_error_flag,
                                   std::optional<StatusSender>& status_sender);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_PROCESS_PACK_FILE_H_
