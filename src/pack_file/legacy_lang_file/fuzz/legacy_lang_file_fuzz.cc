// The legacy-language kind on any file, under each combination of its two
// options (the first byte's low bits: minify_legacy_language,
// strip_legacy_language_bom); the rest is the file. Properties: those of
// every line-based kind (pack_file_fuzz_support.h).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "src/pack_file/fuzz/pack_file_fuzz_support.h"
#include "src/pack_file/legacy_lang_file/legacy_lang_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  if (size == 0) return 0;
  const LegacyLanguageFileOptions options{.minify_legacy_language = (data[0] & 1) != 0,
                                          .strip_legacy_language_bom = (data[0] & 2) != 0};
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  fuzz::check_line_kind(file, [&](std::unique_ptr<ByteReader> reader, std::uint64_t file_size) {
    return LegacyLanguageFile({.reader = std::move(reader),
                               .size_hint = file_size,
                               .asset_type = AssetType::kLegacyLanguageFile,
                               .options = options})
        .process()
        .optimized_data;
  });
  return 0;
}
