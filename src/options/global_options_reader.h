// Reading the sixteen global options from the top-level entries of the
// options file, with the defaults of GlobalOptions and the two defaults
// derived from the machine.
#ifndef MARROWKIT_SRC_OPTIONS_GLOBAL_OPTIONS_READER_H_
#define MARROWKIT_SRC_OPTIONS_GLOBAL_OPTIONS_READER_H_

#include <vector>

#include "src/options/global_options.h"
#include "src/options/option_messages.h"
#include "src/options/toml_document.h"
#include "src/util/system_info.h"

namespace marrowkit {

// Reads, in document order, every entry of `entries` whose key is exactly
// a global option key and removes it; the others stay, in order. Once all
// were read without error, `system_info` is queried once for the defaults
// of `threads` and `spooling_buffers_size`.
ReadResult<GlobalOptions> deserialize_global_options(std::vector<TomlEntry>& entries, const SystemInfo& system_info);

// The machine-derived defaults: `threads` is the processor count (at least
// 1); `spooling_buffers_size`, in MiB, is the available memory in bytes
// shifted right by 21 bits, divided by the processor count plus one
// (whatever `threads` is), both rounded down.
std::uint64_t default_threads(const SystemFacts& facts);
std::uint64_t default_spooling_buffers_size(const SystemFacts& facts);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_OPTIONS_GLOBAL_OPTIONS_READER_H_
