// The JSON reader: RFC 8259 syntax (no comments, no trailing commas,
// strings in UTF-8), one value per input, only space, tab, line feed and
// carriage return after it. Arrays and objects may nest 127 deep; the one
// that would open the 128th level is an error. Comments are the business of
// a JsonCommentStripper placed under the reader.
#ifndef MARROWKIT_SRC_JSON_JSON_READER_H_
#define MARROWKIT_SRC_JSON_JSON_READER_H_

#include <cstdint>
#include <expected>
#include <span>

#include "src/json/json_byte_source.h"
#include "src/json/json_error.h"
#include "src/json/json_value.h"

namespace marrowkit {

inline constexpr int kJsonNestingLimit = 128;

// Reads one JSON value from everything `source` yields.
std::expected<JsonValue, JsonError> read_json(JsonByteSource& source);

enum class JsonSyntax {
  kStrict,
  // Read through a JsonCommentStripper with every comment kind enabled.
  kWithComments,
};

// Reads the JSON text `bytes`, leaving out one leading UTF-8 byte order
// mark; positions count from the byte after it.
std::expected<JsonValue, JsonError> read_json_text(std::span<const std::uint8_t> bytes, JsonSyntax syntax);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_JSON_JSON_READER_H_
