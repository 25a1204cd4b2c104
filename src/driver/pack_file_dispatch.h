// The dispatch of pack files: which candidate each asset type accepts,
// and the pack-file kind that an accepting asset type hands the opened file
// to. Both follow from the kind column of the asset-type table
// (asset_type_kind): a type accepts the options record of its kind, the
// passthrough kind the PassthroughFileOptions marker, except Custom, which
// accepts a CustomFileOptions record with force_include set and is passed
// through. Dispatch is static: the kind is named here and built from one
// PackFileInput record (pack_file.h).
#ifndef MARROWKIT_SRC_DRIVER_PACK_FILE_DISPATCH_H_
#define MARROWKIT_SRC_DRIVER_PACK_FILE_DISPATCH_H_

#include <optional>
#include <span>

#include "src/driver/candidate.h"
#include "src/pack_file/asset_type.h"
#include "src/pack_file/pack_file.h"
#include "src/vfs/os_fs.h"

namespace marrowkit {

// Whether the row of `type` takes `candidate`.
bool asset_type_accepts(AssetType type, const Candidate& candidate);

// The first of `types` (ascending) that accepts `candidate`, if any.
std::optional<AssetType> accepting_asset_type(std::span<const AssetType> types, const Candidate& candidate);

// Builds the kind that `type` dispatches `candidate` to over `file` and
// returns what its process() returns; nothing is read yet. `type` must
// accept `candidate` (else an internal error).
OptimizedPackFile process_with_kind(AssetType type, const Candidate& candidate, OpenedFile file);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_PACK_FILE_DISPATCH_H_
