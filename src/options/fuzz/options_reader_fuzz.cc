// The options reader on any text. Properties: it gives options or an error
// whose text is non-empty valid UTF-8; reading the same text again gives
// the same result, and so does reading it behind a byte order mark; the
// options read keep the bounds their types promise (threads and the other
// non-zero values, the percentage, the dithering level).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/fuzz_support.h"
#include "src/options/options_reader.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

using fuzz::check;

SystemFacts machine() {
  return {.logical_processors = 8, .available_memory_bytes = std::uint64_t{8} << 30};
}

using Result = std::expected<PressleOptions, OptionsError>;

// Equal results; per-file options by their kind only (a NaN pitch is
// never equal to itself).
bool same_result(const Result& a, const Result& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return a.error().path == b.error().path && a.error().message == b.error().message;
  if (a->pack_directory != b->pack_directory || a->global_options != b->global_options) return false;
  if (a->file_options.size() != b->file_options.size()) return false;
  for (std::size_t i = 0; i < a->file_options.size(); ++i) {
    const FileOptionsEntry& x = a->file_options[i];
    const FileOptionsEntry& y = b->file_options[i];
    if (x.pattern != y.pattern || x.options.index() != y.options.index()) return false;
  }
  return true;
}

void check_bounds(const PressleOptions& options) {
  const GlobalOptions& global = options.global_options;
  check(global.threads != 0, "threads is never 0");
  check(global.percentage_of_zip_structures_tuned_for_obfuscation_discretion <= 100, "a percentage is at most 100");
  for (const FileOptionsEntry& entry : options.file_options) {
    if (const auto* png = std::get_if<PngFileOptions>(&entry.options)) {
      check(png->color_quantization_dithering_level >= 0 && png->color_quantization_dithering_level <= 1,
            "the dithering level is in [0, 1]");
      check(png->maximum_width_and_height != 0, "the maximum width and height is not 0");
    } else if (const auto* audio = std::get_if<AudioFileOptions>(&entry.options)) {
      check(!audio->sampling_frequency || *audio->sampling_frequency != 0, "a sampling frequency is not 0");
      if (const auto* to = std::get_if<ChannelMixingOption::ToChannels>(&audio->channels.value)) {
        check(to->channels != 0, "a channel count is not 0");
      }
    }
  }
}

}  // namespace
}  // namespace marrowkit

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace marrowkit;
  const std::string_view text = fuzz::as_text({data, size});
  const Result result = deserialize_pressle_options(text, machine);
  if (result) {
    check_bounds(*result);
  } else {
    const std::string shown = result.error().text();
    check(!shown.empty(), "an error says what is wrong");
    check(is_valid_utf8(shown), "an error text is valid UTF-8");
  }
  check(same_result(deserialize_pressle_options(text, machine), result), "reading again gives the same result");
  if (!text.starts_with("\xEF\xBB\xBF")) {
    const std::string marked = "\xEF\xBB\xBF" + std::string(text);
    check(same_result(deserialize_pressle_options(marked, machine), result),
          "a byte order mark in front changes nothing");
  }
  return 0;
}
