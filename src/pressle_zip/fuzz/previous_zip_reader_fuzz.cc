// The previous-ZIP reader on any file, under each of its four settings
// (obfuscation on or off, the 4-byte prefix or not). Properties: an index
// it accepts names valid UTF-8 entries whose stored bytes lie inside the
// file, a stored entry's sizes agree, and a ZIP that copies every entry
// whose stored bytes check out (as a run that finds nothing changed writes
// it) reads back as the same entries with the same stored bytes, none of
// them damaged.
#include <cstddef>
#include <cstdint>
#include <span>

#include "src/pressle_zip/fuzz/zip_fuzz_support.h"
#include "src/util/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  using fuzz::check;
  const std::span<const std::uint8_t> zip(data, size);
  for (int bits = 0; bits < 4; ++bits) {
    const PressleZipSettings settings{.spool_buffers_size = std::uint64_t{1} << 20,
                                      .zopfli_iterations = 0,
                                      .store_pressle_time = true,
                                      .enable_obfuscation = (bits & 1) != 0,
                                      .size_increasing_obfuscation = (bits & 2) != 0};
    const PreviousZipReadSettings read_settings = fuzz::read_settings_of(settings);
    if (read_settings.zip_prefix != ((bits & 2) != 0)) continue;  // the prefix comes with obfuscation only
    const auto index = fuzz::read_zip(zip, read_settings);
    if (!index) {
      check(!index.error().text().empty(), "an error says what is wrong");
      continue;
    }
    for (const auto& [name, file] : *index) {
      check(is_valid_utf8(name), "entry names are valid UTF-8");
      check(file.data_offset <= size && file.compressed_size <= size - file.data_offset,
            "stored bytes lie inside the file");
      check(file.compressed || file.uncompressed_size == file.compressed_size, "a stored entry's sizes agree");
    }
    PreviousZipIndex intact = *index;
    const auto copy = fuzz::copy_every_entry(zip, intact, settings);
    auto copied = fuzz::read_zip(copy, read_settings);
    check(copied.has_value(), "the copy reads back");
    check(fuzz::same_entries(intact, zip, *copied, copy, settings.enable_obfuscation),
          "the copy holds the same entries");
    const std::size_t copies = copied->size();
    fuzz::copy_every_entry(copy, *copied, settings);
    check(copied->size() == copies, "no entry of a copy is damaged");
  }
  return 0;
}
