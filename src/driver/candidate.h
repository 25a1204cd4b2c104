// Candidate: one per-file options value that the per-file task may try for
// a file: a user's FileOptions, or the PassthroughFileOptions marker that
// ends the built-in default list. Candidates are plain values; each task
// builds and owns its own copies, and sets their quirk fields just before
// trying them.
#ifndef MARROWKIT_SRC_DRIVER_CANDIDATE_H_
#define MARROWKIT_SRC_DRIVER_CANDIDATE_H_

#include <array>
#include <variant>

#include "src/options/file_options.h"
#include "src/options/global_options.h"

namespace marrowkit {

using Candidate =
    std::variant<AudioFileOptions, JsonFileOptions, PngFileOptions, ShaderFileOptions, PropertiesFileOptions,
                 LegacyLanguageFileOptions, CommandFunctionFileOptions, CustomFileOptions, PassthroughFileOptions>;

inline constexpr std::size_t kDefaultCandidateCount = 8;

// The same record as a candidate.
Candidate candidate_of(const FileOptions& options);

// The built-in default list in the order it is tried: JSON, audio, PNG,
// properties, shader, legacy language, command function (each with its
// default values), then the passthrough marker. No custom-file record is
// in it: a Custom file is only taken when a user pattern force-includes it.
std::array<Candidate, kDefaultCandidateCount> default_candidates();

// Overwrites the fields that follow the quirk set in force: the three
// texture quirk flags of a PNG record and `ogg_obfuscation_permitted` of an
// audio record. Other candidates are left unchanged.
void set_quirk_fields(Candidate& candidate, MinecraftQuirkSet quirks);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_CANDIDATE_H_
