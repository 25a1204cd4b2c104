/*
 * Delivers one shader as a stream of a single item, either the finished chunk or an error.
 * ShaderFile::process only moves the input into the stream; reading and transforming wait for the
 * first call of next(). That call reads the whole file into a buffer, passes a view of it to
 * process_shader and sends the same buffer out with the result.
 */
#include "src/pack_file/shader_file/shader_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "src/pack_file/shader_file/parser.h"
#include "src/pack_file/shader_file/segment_attempts.h"
#include "src/util/file_io.h"

namespace marrowkit {
namespace {

// A size hint only reserves this much up front; larger files grow the
// buffer as they are read.
constexpr std::uint64_t kMaximumReservation = std::uint64_t{64} << 20;

class ShaderFileStream final : public PackFileStream {
 public:
  explicit ShaderFileStream(PackFileInput<ShaderFileOptions> input)
      : reader_(std::move(input.reader)),
        settings_{
            .full_shader = input.asset_type != AssetType::kTranslationUnitSegment,
            .strategy = input.options.shader_source_transformation_strategy,
            .is_top_level_shader = input.options.is_top_level_shader,
        } {
    // Taking the minimum before the cast keeps a huge hint from being truncated where std::size_t
    // has 32 bits.
    buffer_.reserve(static_cast<std::size_t>(std::min(input.size_hint, kMaximumReservation)));
  }

  std::optional<PackFileItem> next() override {
    if (done_) return std::nullopt;
    // Set before any work, so an error ends the stream just as a chunk does, and the buffer moved
    // out below is not used again.
    done_ = true;
    if (auto read = read_to_end(*reader_, buffer_); !read) return error_item(ShaderFileError(read.error()));
    // This view points into buffer_, which must stay unchanged until process_shader has returned.
    const std::string_view source(reinterpret_cast<const char*>(buffer_.data()), buffer_.size());
    auto output = process_shader(settings_, source);
    if (!output) return error_item(output.error());
    // A copy hands the input on as it is; printed text takes its storage.
    if (output->text) buffer_.assign(output->text->begin(), output->text->end());
    return PackFileChunk{std::string(output->status), SharedBytes(std::move(buffer_))};
  }

 private:
  static PackFileItem error_item(const ShaderFileError& error) {
    return PackFileError(PackFileError::Variant::kShaderFile, error.text());
  }

  std::unique_ptr<ByteReader> reader_;
  ShaderSettings settings_;
  std::vector<std::uint8_t> buffer_;
  bool done_ = false;
};

}  // namespace

std::expected<ShaderOutput, ShaderFileError> process_shader(const ShaderSettings& settings, std::string_view source) {
  if (settings.full_shader) {
    // A full shader must define main unless the option is explicitly false; unset counts as true.
    return transform_shader(source, kShaderParseOptions, settings.is_top_level_shader.value_or(true),
                            settings.strategy);
  }
  auto whole = transform_shader(source, kShaderParseOptions, false, settings.strategy);
  // A copy is a success too and ends here. Only an error leads to the fragment attempt, whose own
  // error then replaces this one.
  if (whole) return whole;
  return transform_segment_fragment(source, kShaderParseOptions, settings.strategy);
}

ShaderFile::ShaderFile(PackFileInput<ShaderFileOptions> input) : input_(std::move(input)) {
  // Reads input_ because the parameter has already been moved from.
  check_kind_of_asset_type(input_.asset_type, PackFileKind::kShader, "shader");
}

// Callable only on an rvalue, since it moves input_ away and leaves nothing for a second call.
OptimizedPackFile ShaderFile::process() && {
  return OptimizedPackFile{std::make_unique<ShaderFileStream>(std::move(input_)), std::nullopt, false};
}

}  // namespace marrowkit
