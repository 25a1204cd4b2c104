// The ZIP writer and the previous-ZIP reader together: entries chosen by
// the input (names, data in chunks, whether to compress) written under
// settings chosen by it (Zopfli or stored, obfuscation with or without the
// prefix, deduplication, the Java 8 workaround, spooling limits down to 0).
// Properties: the ZIP reads back as exactly the entries written, with their
// names, CRC-32s, sizes (but the bent uncompressed sizes of obfuscated
// compressed entries) and processing times, stored bytes that are the data
// or inflate to it, and the options fingerprint; it is refused under the
// opposite obfuscation setting and gives no copies under another
// fingerprint; and a ZIP copying every entry (none of which is damaged)
// reads back as the same entries, which copy again undamaged.
#include <fuzzer/FuzzedDataProvider.h>
#include <libdeflate.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "src/pressle_zip/fuzz/zip_fuzz_support.h"
#include "src/util/system_time.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

using fuzz::check;

bool inflates_to(std::span<const std::uint8_t> compressed, const std::string& data) {
  libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
  std::vector<std::uint8_t> out(data.size() + 8);
  std::size_t got = 0;
  const auto result =
      libdeflate_deflate_decompress(decompressor, compressed.data(), compressed.size(), out.data(), out.size(), &got);
  libdeflate_free_decompressor(decompressor);
  out.resize(got);
  return result == LIBDEFLATE_SUCCESS && std::ranges::equal(out, fuzz::as_bytes(data));
}

std::uint32_t crc32_of(const std::string& data) {
  return static_cast<std::uint32_t>(libdeflate_crc32(0, data.data(), data.size()));
}

}  // namespace
}  // namespace marrowkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  FuzzedDataProvider input(data, size);
  static constexpr std::uint64_t kSpoolLimits[] = {0, 100, std::uint64_t{1} << 20};
  PressleZipSettings settings{
      .spool_buffers_size = input.PickValueInArray(kSpoolLimits),
      .zopfli_iterations = static_cast<std::uint8_t>(input.ConsumeBool() ? 1 : 0),
      .obfuscation_discretion_percentage = input.ConsumeIntegralInRange<std::uint8_t>(0, 100),
      .store_pressle_time = true,
      .enable_obfuscation = input.ConsumeBool(),
      .enable_deduplication = input.ConsumeBool(),
      .size_increasing_obfuscation = input.ConsumeBool(),
      .java8_zip_parsing_workaround = input.ConsumeBool(),
  };
  for (std::uint8_t& byte : settings.options_fingerprint) byte = input.ConsumeIntegral<std::uint8_t>();

  auto zip = PressleZip::create(settings, nullptr, &fuzz::zip_date_cipher());
  check(zip.has_value(), "a writer can be made");
  const SystemTime before = system_time_now();
  std::map<std::string, std::string> written;
  const int entries = input.ConsumeIntegralInRange(0, 8);
  for (int i = 0; i < entries; ++i) {
    std::string name = input.ConsumeRandomLengthString(48);
    if (!is_valid_utf8(name)) name = utf8_lossy(name);
    const bool skip_compression = input.ConsumeBool();
    std::vector<std::string> chunks;
    std::string entry_data;
    for (int c = input.ConsumeIntegralInRange(0, 4); c > 0; --c) {
      chunks.push_back(input.ConsumeRandomLengthString(600));
      entry_data += chunks.back();
    }
    fuzz::ChunksInMemory stream(std::move(chunks));
    const auto added = (*zip)->add_file(name, stream, skip_compression, entry_data.size());
    if (written.contains(name)) {
      check(!added.has_value(), "a name is added once");
      continue;
    }
    check(added.has_value(), "an entry can be added");
    written.emplace(std::move(name), std::move(entry_data));
  }
  const std::filesystem::path output = fuzz::scratch_directory() / "written.zip";
  check((*zip)->finish(output, fuzz::unsynced_calls()).has_value(), "the ZIP can be finished");
  const SystemTime after = system_time_now();
  const std::vector<std::uint8_t> bytes = fuzz::file_bytes(output);

  const PreviousZipReadSettings read_settings = fuzz::read_settings_of(settings);
  const auto read = fuzz::read_zip(bytes, read_settings);
  check(read.has_value(), "the ZIP reads back");
  check(read->options_fingerprint == settings.options_fingerprint, "the fingerprint reads back");
  const PreviousZipIndex& index = read->index;
  check(index.size() == written.size(), "the ZIP holds every entry");
  for (const auto& [name, entry_data] : written) {
    const auto found = index.find(name);
    check(found != index.end(), "every name reads back");
    const PreviousZipFile& file = found->second;
    check(file.crc32 == crc32_of(entry_data), "the CRC-32 reads back");
    // Obfuscation bends the uncompressed size of compressed entries.
    check(file.uncompressed_size == entry_data.size() || (file.compressed && settings.enable_obfuscation),
          "the size reads back");
    const auto stored = fuzz::stored_bytes(bytes, file);
    check(file.compressed ? inflates_to(stored, entry_data) : std::ranges::equal(stored, fuzz::as_bytes(entry_data)),
          "the stored bytes are the data");
    // Half-second steps since the epoch.
    check(file.pressle_time && *file.pressle_time <= after && *file.pressle_time + 5'000'000 > before,
          "the time reads back");
  }

  PreviousZipReadSettings opposite = read_settings;
  opposite.enable_obfuscation = !opposite.enable_obfuscation;
  opposite.zip_prefix = false;
  const auto refused = fuzz::read_zip(bytes, opposite);
  if (!settings.enable_obfuscation && written.empty()) {
    // No header to tell it by: its end record is not an obfuscated one.
    check(!refused && refused.error().text() == PreviousZipParseError::invalid_data(kForeignEndRecords).text(),
          "a plain ZIP without entries is refused under obfuscation");
  } else {
    check(!refused && refused.error().text() == PreviousZipParseError::invalid_data(kObfuscationMismatch).text(),
          "the ZIP is refused under the opposite obfuscation setting");
  }

  PressleZipSettings other = settings;
  other.options_fingerprint[15] ^= 1;
  const auto not_copied =
      PressleZip::create(other, std::make_unique<fuzz::PreviousZipInMemory>(bytes), &fuzz::zip_date_cipher());
  check(!not_copied && not_copied.error().variant() == PressleZipError::Variant::kPreviousZipNotReusable,
        "a run of another fingerprint gives no copies");

  PreviousZipIndex copied_entries = index;
  const auto copy = fuzz::copy_every_entry(bytes, copied_entries, settings);
  check(copied_entries.size() == index.size(), "no entry of a written ZIP is damaged");
  auto copied = fuzz::read_zip(copy, read_settings);
  check(copied.has_value() && fuzz::same_entries(index, bytes, copied->index, copy, settings.enable_obfuscation),
        "the copy holds the same entries");
  const std::size_t copies = copied->index.size();
  fuzz::copy_every_entry(copy, copied->index, settings);
  check(copied->index.size() == copies, "no entry of a copy is damaged");
  return 0;
}
