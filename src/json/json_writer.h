// The JSON writer. Compact output has no whitespace at all. Pretty output
// puts each element or member on its own line, indented two spaces per
// level, members as key, ": ", value; an empty array or object is [] or {};
// lines end with a line feed alone. Neither form ends with a newline.
//
// Strings: quotation mark and backslash are escaped with a backslash;
// control characters 8, 9, 10, 12, 13 as \b \t \n \f \r, the other ones
// below 32 as \u00xx (lower-case hex); everything else, 127 and non-ASCII
// included, is written as raw UTF-8. Integers are written in decimal.
// Floats are written in their shortest round-trip digits: plain when at
// most 16 digits stand before the point and at most 4 zeros between the
// point and the first significant digit, a whole value with ".0" (1e2 is
// 100.0); otherwise scientific with a lower-case e and no plus sign (1e21,
// 1.5e-7).
#ifndef MARROWKIT_SRC_JSON_JSON_WRITER_H_
#define MARROWKIT_SRC_JSON_JSON_WRITER_H_

#include <cstdint>
#include <vector>

#include "src/json/json_value.h"

namespace marrowkit {

enum class JsonStyle { kCompact, kPretty };

// Appends the text of `value` to `out`.
void write_json(const JsonValue& value, JsonStyle style, std::vector<std::uint8_t>& out);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_JSON_JSON_WRITER_H_
