// Readers of single option values: each takes one TOML value and yields the
// field's value or the rejection text of its form. Floats are never taken
// where an integer is expected; integers are taken where a 32-bit float is.
#ifndef MARROWKIT_SRC_OPTIONS_VALUE_READERS_H_
#define MARROWKIT_SRC_OPTIONS_VALUE_READERS_H_

#include <toml++/toml.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <utility>

#include "src/options/file_options.h"
#include "src/options/option_messages.h"

namespace marrowkit {

ReadResult<bool> read_bool(const toml::node& value);
ReadResult<std::uint8_t> read_u8(const toml::node& value);
// An unsigned 8-bit integer from 0 to 100.
ReadResult<std::uint8_t> read_percentage(const toml::node& value);
ReadResult<std::uint16_t> read_nonzero_u16(const toml::node& value);
ReadResult<std::uint32_t> deserialize_nonzero_u32(const toml::node& value);
ReadResult<std::uint64_t> read_nonzero_usize(const toml::node& value);
ReadResult<std::uint64_t> read_usize(const toml::node& value);
// The nearest 32-bit float of an integer or a float; any number passes.
ReadResult<float> read_f32(const toml::node& value);
// As read_f32, then the 32-bit value must lie in [0, 1].
ReadResult<float> deserialize_unit_interval(const toml::node& value);
// Any string without a NUL character.
ReadResult<std::filesystem::path> read_path(const toml::node& value);
// The integer 1 or 2, read as an untagged choice of `ToChannels` and `Skip`.
ReadResult<ChannelMixingOption> deserialize_channel_mixing_option(const toml::node& value);

// How an enumeration value may be written besides its name as a string: a
// one-entry table whose key is the name. For the global options the
// entry's value must be an empty table; for per-file options no value
// passes.
enum class TableNamedVariant { kEmptyTableAccepted, kAlwaysRejected };

// The position of the named value in `names`.
ReadResult<std::size_t> read_enum_index(const toml::node& value, std::span<const std::string_view> names,
                                        TableNamedVariant table_form);

template <typename Enum, std::size_t N>
ReadResult<Enum> read_enum(const toml::node& value, const std::array<std::string_view, N>& names,
                           TableNamedVariant table_form) {
  ReadResult<std::size_t> index = read_enum_index(value, names, table_form);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<Enum>(*index);
}

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_OPTIONS_VALUE_READERS_H_
