// Reading one entry's stored bytes out of the previous ZIP into a spooled
// buffer for copying, checking them on the way: a stored entry's bytes
// against its CRC-32; a deflated entry's as one raw Deflate stream that
// ends exactly with them and inflates to data of its CRC-32 and of the
// size its records allow. The check reads every byte once and keeps only
// one window of inflated data in memory, whatever the entry's size.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_PREVIOUS_ENTRY_CHECK_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_PREVIOUS_ENTRY_CHECK_H_

#include <cstdint>
#include <expected>
#include <optional>

#include "src/pressle_zip/buffered_async_spooled_temp_file.h"
#include "src/pressle_zip/previous_zip_reader.h"
#include "src/pressle_zip/previous_zip_source.h"
#include "src/util/io_error.h"

namespace marrowkit {

// Appends the entry's compressed_size stored bytes, read at its data
// offset, to `out`, and returns the true uncompressed size of its data
// (for a deflated entry, what it inflates to), or none when the bytes are
// damaged; `out` then holds some of them. Reading may stop at the first
// sign of damage. An I/O error is the source's or the buffer's.
std::expected<std::optional<std::uint32_t>, IoError> read_checked_entry(PreviousZipSource& source,
                                                                        const PreviousZipFile& file,
                                                                        BufferedAsyncSpooledTempFile& out);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_PREVIOUS_ENTRY_CHECK_H_
