#include "src/pack_file/fuzz/pack_file_fuzz_support.h"

#include <optional>
#include <string_view>
#include <utility>
#include <variant>

namespace marrowkit::fuzz {

DrainedStream drain(PackFileStream& stream, std::size_t max_items) {
  DrainedStream drained;
  for (std::size_t items = 0;; ++items) {
    std::optional<PackFileItem> item = stream.next();
    if (!item) return drained;
    check(items < max_items, "a pack-file stream ends");
    if (const auto* chunk = std::get_if<PackFileChunk>(&*item)) {
      const auto bytes = chunk->data.span();
      drained.data.insert(drained.data.end(), bytes.begin(), bytes.end());
      drained.statuses.push_back(chunk->status);
    } else {
      drained.errors.push_back(std::get<PackFileError>(*item).text());
    }
  }
}

DrainedStream check_line_kind(std::span<const std::uint8_t> file, const LineKindStream& make) {
  // At most one item per line and one for the error.
  const auto run = [&](std::span<const std::uint8_t> bytes, std::vector<std::uint8_t> pieces) {
    return drain(*make(std::make_unique<PiecewiseByteReader>(bytes, std::move(pieces)), bytes.size()),
                 bytes.size() + 2);
  };
  const DrainedStream whole = run(file, {});
  check(run(file, {1, 3, 0, 2}) == whole, "reading in small pieces gives the same result");
  if (!whole.errors.empty()) return whole;
  // Every carriage return ends a line, which the output ends with a line
  // feed. A byte order mark now at the start may be removed as line 1's.
  const std::string_view output = as_text(whole.data);
  check(!output.contains('\r'), "no line holds a carriage return");
  if (output.starts_with("\xEF\xBB\xBF")) return whole;
  DrainedStream again = run(whole.data, {});
  // Where the last lines were dropped, the output ends with the line feed
  // of the last line kept, which is then the last line; an empty last line
  // is gone. So the line feed at the end may go, and the chunks may differ.
  if (again.data.size() + 1 == whole.data.size() && whole.data.back() == '\n') again.data.push_back('\n');
  check(again.errors.empty() && again.data == whole.data, "processing the output again gives it back unchanged");
  return whole;
}

}  // namespace marrowkit::fuzz
