/*
 * Turns single TOML nodes into typed option values, or into an error text that tells what was
 * found and what was expected. Integer options share read_integer, which checks kind and range
 * before narrowed casts the result to the field's type. Options with tighter limits are read as
 * their plain type first and then checked again, so the two faults get different messages.
 * read_enum_index yields a position in the caller's list of names and leaves it to the caller to
 * turn that into an enumerator.
 */
#include "src/options/value_readers.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "src/options/toml_document.h"

namespace marrowkit {
namespace {

// An integer in [minimum, maximum]; another integer is an invalid value,
// any other kind an invalid type, both with the expected text `expected`.
ReadResult<std::int64_t> read_integer(const toml::node& value, std::int64_t minimum, std::int64_t maximum,
                                      std::string_view expected) {
  // The kind is checked first because toml++'s value() also converts: a float such as 5.0 would
  // otherwise pass as the integer 5.
  const std::optional<std::int64_t> integer = value.is_integer() ? value.value<std::int64_t>() : std::nullopt;
  if (!integer) return option_failure(invalid_type(value, expected));
  if (*integer < minimum || *integer > maximum) {
    return option_failure(invalid_value(describe_integer(*integer), expected));
  }
  return *integer;
}

// Round to nearest, as the hardware does, without the undefined behaviour
// of converting a double beyond the float range.
float nearest_float(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Half a unit in the last place above the largest float: from here on,
  // round-to-nearest-even gives infinity.
  const double kOverflow = kMax + std::ldexp(1.0, 103);
  // NaN and the infinities skip this branch, since casting them to float is well defined. A finite
  // value just above kMax is brought down to kMax, while 1e39 exceeds kOverflow and becomes
  // infinity.
  if (std::isfinite(value) && std::fabs(value) > kMax) {
    const float magnitude =
        std::fabs(value) >= kOverflow ? std::numeric_limits<float>::infinity() : static_cast<float>(kMax);
    return value < 0 ? -magnitude : magnitude;
  }
  return static_cast<float>(value);
}

// An integer reading narrowed to the field's type, which holds its range.
template <typename To>
ReadResult<To> narrowed(ReadResult<std::int64_t> integer) {
  if (!integer) return std::unexpected(std::move(integer.error()));
  // The cast loses nothing as long as the range given to read_integer lies within To, as 0 to 255
  // does for a u8.
  return static_cast<To>(*integer);
}

}  // namespace

ReadResult<bool> read_bool(const toml::node& value) {
  if (!value.is_boolean()) return option_failure(invalid_type(value, "a boolean"));
  return *value.value<bool>();
}

ReadResult<std::uint8_t> read_u8(const toml::node& value) {
  return narrowed<std::uint8_t>(read_integer(value, 0, 255, "u8"));
}

ReadResult<std::uint8_t> read_percentage(const toml::node& value) {
  ReadResult<std::uint8_t> percentage = read_u8(value);
  // 101 is a valid u8 and gets this message; 256 has already failed in read_u8 and keeps the
  // message from there.
  if (percentage && *percentage > 100) {
    return option_failure("The specified percentage value is not between 0 and 100, inclusive");
  }
  return percentage;
}

ReadResult<std::uint16_t> read_nonzero_u16(const toml::node& value) {
  return narrowed<std::uint16_t>(read_integer(value, 1, 65535, "a nonzero u16"));
}

ReadResult<std::uint32_t> deserialize_nonzero_u32(const toml::node& value) {
  return narrowed<std::uint32_t>(read_integer(value, 1, 4294967295, "a nonzero u32"));
}

ReadResult<std::uint64_t> read_nonzero_usize(const toml::node& value) {
  // toml++ holds integers as int64, so the upper bound excludes nothing and just zero and negative
  // numbers are refused.
  return narrowed<std::uint64_t>(read_integer(value, 1, std::numeric_limits<std::int64_t>::max(), "a nonzero usize"));
}

ReadResult<std::uint64_t> read_usize(const toml::node& value) {
  return narrowed<std::uint64_t>(read_integer(value, 0, std::numeric_limits<std::int64_t>::max(), "usize"));
}

ReadResult<float> read_f32(const toml::node& value) {
  if (value.is_integer()) return static_cast<float>(*value.value<std::int64_t>());
  if (value.is_floating_point()) return nearest_float(*value.value<double>());
  return option_failure(invalid_type(value, "f32"));
}

ReadResult<float> deserialize_unit_interval(const toml::node& value) {
  ReadResult<float> number = read_f32(value);
  // The condition is negated so that NaN, for which both comparisons are false, is refused as
  // well.
  if (number && !(*number >= 0.0f && *number <= 1.0f)) {
    return option_failure("The specified value is not a decimal number between 0 and 1, inclusive");
  }
  return number;
}

ReadResult<std::filesystem::path> read_path(const toml::node& value) {
  if (!value.is_string()) return option_failure(invalid_type(value, "path string"));
  std::string text = *value.value<std::string>();
  // The operating system takes a path up to its first NUL: "out.zip\0.txt"
  // would silently name out.zip.
  if (text.find('\0') != std::string::npos) {
    return option_failure(invalid_value(describe_value(value), "a path without NUL characters"));
  }
  return std::filesystem::path(std::move(text));
}

ReadResult<ChannelMixingOption> deserialize_channel_mixing_option(const toml::node& value) {
  std::string message = untagged_mismatch_heading("ChannelMixingOption");

  // The range goes up to 255 although at most 2 is accepted: 3 is then told that the number of
  // channels is not valid, and 256 that it is no nonzero u8.
  ReadResult<std::int64_t> count = read_integer(value, 1, 255, "a nonzero u8");
  if (count && *count <= 2) {
    return ChannelMixingOption{ChannelMixingOption::ToChannels{static_cast<std::uint8_t>(*count)}};
  }
  append_failed_attempt(message, "ToChannels",
                        count ? "The specified number of channels is not valid" : count.error().message);

  // `Skip` stands for the absence of a value, which TOML cannot write.
  append_failed_attempt(message, "Skip", invalid_type(value, "unit variant ChannelMixingOption::Skip"));
  return option_failure(std::move(message));
}

ReadResult<std::size_t> read_enum_index(const toml::node& value, std::span<const std::string_view> names,
                                        TableNamedVariant table_form) {
  auto index_of = [&](std::string_view name) -> ReadResult<std::size_t> {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return i;
    }
    return option_failure(unknown_variant(name, names));
  };

  if (value.is_string()) return index_of(*value.value<std::string_view>());
  if (const toml::table* table = value.as_table()) {
    if (table->size() != 1) return option_failure(invalid_value("map", "map with a single key"));
    const TomlEntry entry = ordered_entries(*table).front();
    const toml::node& unit = *entry.value;
    // The name is judged before its value, so { hi = 1 } is reported as an unknown variant and not
    // for the 1.
    ReadResult<std::size_t> index = index_of(entry.key);
    if (!index) return index;
    const toml::table* empty = unit.as_table();
    // { high = {} } means the same as "high" when table_form allows it; otherwise even an empty
    // table is refused as not being a unit.
    if (table_form == TableNamedVariant::kEmptyTableAccepted && empty != nullptr && empty->empty()) {
      return index;
    }
    return option_failure(invalid_type(unit, "unit"));
  }
  return option_failure(invalid_type(value, "string or map"));
}

}  // namespace marrowkit
