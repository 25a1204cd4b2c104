// The dispatch table of pack files: which candidate each asset type
// accepts, and the pack-file kind that an accepting asset type hands the
// opened file to. Dispatch is static: every row names the kind it builds.
//
//   asset types                      accepted candidate            kind
//   MinecraftMetadata .. GenericJsonWithComments   JsonFileOptions  JSON
//   GenericOggVorbisAudio, GenericAudio            AudioFileOptions audio
//   PackIcon .. GenericTexture                     PngFileOptions   PNG
//   GenericProperties                  PropertiesFileOptions       properties
//   VertexShader .. TranslationUnitSegment         ShaderFileOptions shader
//   LegacyLanguageFile             LegacyLanguageFileOptions       legacy language
//   TrueTypeFont .. NbtStructure       PassthroughFileOptions      passthrough
//   CommandFunction               CommandFunctionFileOptions       command function
//   Custom               CustomFileOptions with force_include     passthrough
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
