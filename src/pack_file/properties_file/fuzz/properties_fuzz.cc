// The properties reader and writer, and the properties kind, on any bytes.
// Properties: the pairs read, written and read again are the same pairs,
// and writing them again gives the same bytes; the kind's minified output
// is exactly the written pairs, its copied output the file after its byte
// order mark, and it fails exactly where the reader does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "src/pack_file/fuzz/pack_file_fuzz_support.h"
#include "src/pack_file/properties_file/java_properties_reader.h"
#include "src/pack_file/properties_file/java_properties_writer.h"
#include "src/pack_file/properties_file/properties_file.h"

namespace marrowkit {
namespace {

using fuzz::check;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct Read {
  std::vector<PropertiesPair> pairs;
  bool failed = false;
};

Read read_pairs(std::span<const std::uint8_t> text) {
  Read read;
  JavaPropertiesReader reader(text);
  while (auto item = reader.next()) {
    check(!read.failed, "nothing follows an error");
    check(read.pairs.size() <= text.size(), "the reader ends");
    if (*item) {
      read.pairs.push_back(std::move(**item));
    } else {
      check(!item->error().description.empty(), "an error says what is wrong");
      read.failed = true;
    }
  }
  return read;
}

std::vector<std::uint8_t> write_pairs(const std::vector<PropertiesPair>& pairs) {
  std::vector<std::uint8_t> out;
  for (const PropertiesPair& pair : pairs) append_properties_pair(pair.key, pair.value, out);
  return out;
}

fuzz::DrainedStream process(std::span<const std::uint8_t> file, bool minify) {
  PropertiesFile kind({.reader = std::make_unique<fuzz::PiecewiseByteReader>(file, std::vector<std::uint8_t>{5, 1, 0}),
                       .size_hint = file.size(),
                       .asset_type = AssetType::kGenericProperties,
                       .options = {.minify_properties = minify}});
  OptimizedPackFile optimized = std::move(kind).process();
  return fuzz::drain(*optimized.optimized_data, 2);
}

}  // namespace
}  // namespace marrowkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  const std::span<const std::uint8_t> file(data, size);
  std::span<const std::uint8_t> text = file;
  if (fuzz::as_text(file).starts_with(kByteOrderMark)) text = file.subspan(kByteOrderMark.size());

  const Read read = read_pairs(text);
  const std::vector<std::uint8_t> written = write_pairs(read.pairs);
  const Read read_again = read_pairs(written);
  check(!read_again.failed, "written pairs read back without error");
  check(read_again.pairs == read.pairs, "written pairs read back as the same pairs");
  check(write_pairs(read_again.pairs) == written, "writing the pairs read back gives the same bytes");

  for (const bool minify : {true, false}) {
    const fuzz::DrainedStream processed = process(file, minify);
    check(processed.statuses.size() + processed.errors.size() == 1, "the stream is one chunk or one error");
    check(processed.errors.empty() == !read.failed, "the kind fails where the reader does");
    if (read.failed) continue;
    const std::span<const std::uint8_t> expected = minify ? std::span<const std::uint8_t>(written) : text;
    check(std::ranges::equal(processed.data, expected), "the kind writes the pairs or copies the text");
  }
  return 0;
}
