// The texts with which option values are rejected. Every rejection is one
// of a few fixed forms ("invalid type: ", "unknown field ", ...) filled in
// with a description of the value found and of what was expected; the
// untagged choices (per-file records, `channels`) aggregate the messages of
// their failed attempts. ReadResult is what every option reader returns.
#ifndef MARROWKIT_SRC_OPTIONS_OPTION_MESSAGES_H_
#define MARROWKIT_SRC_OPTIONS_OPTION_MESSAGES_H_

#include <toml++/toml.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "src/options/options_reader.h"

namespace marrowkit {

// Errors of the option readers carry no key path; only the reader of
// `pack_directory` adds one.
template <typename T>
using ReadResult = std::expected<T, OptionsError>;

inline std::unexpected<OptionsError> option_failure(std::string message) {
  return std::unexpected(OptionsError{.path = {}, .message = std::move(message)});
}

// A finite float as its shortest round-trip decimal digits, never in
// exponent form, with ".0" added when no decimal point shows ("5.0",
// "0.0000001"); "NaN", "inf" and "-inf" otherwise.
std::string float_text(double value);

// The value found, as rejection texts name it: "boolean `true`",
// "integer `5`", "floating point `5.0`", "string \"a\\\"b\"", "sequence",
// or "map" (tables, and dates and times too).
std::string describe_value(const toml::node& value);
std::string describe_integer(std::int64_t value);

// `a`; `a` or `b`; one of `a`, `b`, `c`.
std::string name_list(std::span<const std::string_view> names);

std::string invalid_type(const toml::node& found, std::string_view expected);
std::string invalid_value(std::string_view found_description, std::string_view expected);
std::string invalid_length(std::size_t found, std::string_view expected);
std::string missing_field(std::string_view key);
std::string duplicate_field(std::string_view key);
std::string unknown_variant(std::string_view name, std::span<const std::string_view> names);
std::string unknown_field(std::string_view key, std::span<const std::string_view> keys);

// The first line of an untagged choice's aggregated message.
std::string untagged_mismatch_heading(std::string_view type_name);
// Appends one failed attempt: "\n\t- attempted to deserialize `<name>` but
// failed with: " and the attempt's message, each ended by a line feed.
void append_failed_attempt(std::string& message, std::string_view alternative, std::string_view attempt_message);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_OPTIONS_OPTION_MESSAGES_H_
