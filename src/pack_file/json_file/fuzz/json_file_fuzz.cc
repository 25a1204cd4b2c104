// The JSON kind end to end: any file under any of the sixteen JSON asset
// types and any options. The first byte picks them (bits 0-3: the asset
// type, 4: minify_json, 5: delete_bloat_keys, 6: always_allow_json_comments,
// 7: a size hint of 0 instead of the file's size); the rest is the file.
// Properties: the file read in small pieces gives what it gives read in
// large ones; the stream is one chunk or one error; the output is strict
// JSON, and processing it again with the same settings gives it back
// unchanged.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "src/json/json_reader.h"
#include "src/pack_file/fuzz/pack_file_fuzz_support.h"
#include "src/pack_file/json_file/json_file.h"

namespace marrowkit {
namespace {

using fuzz::check;

struct Settings {
  AssetType type;
  JsonFileOptions options;
  bool zero_size_hint;
};

fuzz::DrainedStream process(std::span<const std::uint8_t> file, const Settings& settings,
                            std::vector<std::uint8_t> pieces) {
  JsonFile kind({.reader = std::make_unique<fuzz::PiecewiseByteReader>(file, std::move(pieces)),
                 .size_hint = settings.zero_size_hint ? 0 : file.size(),
                 .asset_type = settings.type,
                 .options = settings.options});
  OptimizedPackFile optimized = std::move(kind).process();
  check(!optimized.is_compressed, "JSON output is not compressed");
  return fuzz::drain(*optimized.optimized_data, 2);
}

}  // namespace
}  // namespace marrowkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const Settings settings{
      .type = static_cast<AssetType>(selector & 0x0F),
      .options = {.minify_json = (selector & 0x10) != 0,
                  .delete_bloat_keys = (selector & 0x20) != 0,
                  .always_allow_json_comments = (selector & 0x40) != 0},
      .zero_size_hint = (selector & 0x80) != 0,
  };
  const std::span<const std::uint8_t> file(data + 1, size - 1);

  const fuzz::DrainedStream whole = process(file, settings, {});
  check(process(file, settings, {1, 7, 2, 0, 3}) == whole, "reading in small pieces gives the same result");
  check(whole.statuses.size() + whole.errors.size() == 1, "the stream is one chunk or one error");
  if (!whole.errors.empty()) return 0;

  check(read_json_text(whole.data, JsonSyntax::kStrict).has_value(), "the output is strict JSON");
  const fuzz::DrainedStream again = process(whole.data, settings, {});
  check(again == whole, "processing the output again gives it back unchanged");
  return 0;
}
