// The options fingerprint of a run (src/pressle_zip/options_fingerprint.h):
// a digest of what decides the bytes of its entries, so that a previous ZIP
// whose entries were made otherwise is never a source of copies. It covers,
// in this order:
// - the program's version, which fixes the built-in default options and
//   what each kind makes of its options;
// - the pack directory, as the absolute path it resolves to: another
//   pack's entries are not this pack's, however old its files are;
// - the quirk set in force after the pack metadata step, and the asset-type
//   mask the files are matched with (after that step, skip_pack_icon and
//   allow_mods), which decide each file's asset types and the quirk fields
//   of its options;
// - every file_options entry in the options file's order, its pattern and
//   its options, which decide the options of each file (fields that are not
//   keys are set per file from the above and are left out);
// - the global options that change entries: the conformance level (which
//   decides processing times, deduplication and obfuscation), the ZIP
//   obfuscation size increase and discretion percentage, the compression
//   iterations, recompress_compressed_files and never_store_pressle_times.
// Left out, as they change no entry's bytes: threads,
// spooling_buffers_size, the output path, validate_pack_metadata_file, the
// automatic detection switches (what they decide is in the quirk set and
// the mask), and ignore_system_and_hidden_files, which decides only which
// files are walked (a file not walked has no entry in the new ZIP).
//
// Values are digested, not their text: options files that differ only in
// their layout, comments, order of global keys or way of writing a value
// give the same fingerprint.
#ifndef MARROWKIT_SRC_DRIVER_OPTIONS_FINGERPRINT_H_
#define MARROWKIT_SRC_DRIVER_OPTIONS_FINGERPRINT_H_

#include "src/options/global_options.h"
#include "src/pack_file/asset_type.h"
#include "src/pressle_zip/options_fingerprint.h"

namespace marrowkit {

// `options` with the quirk set in force; `mask`: the matcher's.
OptionsFingerprint options_fingerprint(const PressleOptions& options, AssetTypeMask mask);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_OPTIONS_FINGERPRINT_H_
