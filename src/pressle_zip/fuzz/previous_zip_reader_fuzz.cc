// The previous-ZIP reader on any file, under each of its four settings
// (obfuscation on or off, the 4-byte prefix or not). Properties: an index
// it accepts names valid UTF-8 entries whose stored bytes lie inside the
// file, a stored entry's sizes agree; a run of another options fingerprint
// gives no copies, nor does any run when the ZIP has no fingerprint but
// entries with processing times; and a ZIP that copies every entry whose
// stored bytes check out under its own fingerprint (as a run that finds
// nothing changed writes it) reads back with that fingerprint, as the same
// entries with the same stored bytes, none of them damaged.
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
    const auto read = fuzz::read_zip(zip, read_settings);
    if (!read) {
      check(!read.error().text().empty(), "an error says what is wrong");
      continue;
    }
    bool holds_times = false;
    for (const auto& [name, file] : read->index) {
      check(is_valid_utf8(name), "entry names are valid UTF-8");
      check(file.data_offset <= size && file.compressed_size <= size - file.data_offset,
            "stored bytes lie inside the file");
      check(file.compressed || file.uncompressed_size == file.compressed_size, "a stored entry's sizes agree");
      holds_times = holds_times || file.pressle_time.has_value();
    }
    PressleZipSettings same = settings;
    same.options_fingerprint = read->options_fingerprint.value_or(OptionsFingerprint{});
    PressleZipSettings other = same;
    other.options_fingerprint[0] ^= 1;
    // Entries made otherwise are never copied: not under another
    // fingerprint, and not from a ZIP without one whose entries hold times
    // (a ZIP with neither has nothing to copy, under any fingerprint).
    const bool usable = read->options_fingerprint || !holds_times;
    if (read->options_fingerprint || holds_times) {
      const auto refused = PressleZip::create(usable ? other : same, std::make_unique<fuzz::PreviousZipInMemory>(zip),
                                              &fuzz::zip_date_cipher());
      check(!refused && refused.error().variant() == PressleZipError::Variant::kPreviousZipNotReusable,
            "entries made otherwise are never copied");
    }
    if (!usable) continue;
    PreviousZipIndex intact = read->index;
    const auto copy = fuzz::copy_every_entry(zip, intact, same);
    auto copied = fuzz::read_zip(copy, read_settings);
    check(copied.has_value(), "the copy reads back");
    check(copied->options_fingerprint == same.options_fingerprint, "the copy carries the fingerprint");
    check(fuzz::same_entries(intact, zip, copied->index, copy, settings.enable_obfuscation),
          "the copy holds the same entries");
    const std::size_t copies = copied->index.size();
    fuzz::copy_every_entry(copy, copied->index, same);
    check(copied->index.size() == copies, "no entry of a copy is damaged");
  }
  return 0;
}
