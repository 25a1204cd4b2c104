// Helpers shared by the JSON tests.
#ifndef MARROWKIT_SRC_JSON_TESTS_JSON_TEST_SUPPORT_H_
#define MARROWKIT_SRC_JSON_TESTS_JSON_TEST_SUPPORT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"
#include "testing/files.h"

namespace marrowkit::json_test {

// The reader's result as text: the compact output, or "error: " + message.
inline std::string read_outcome(std::string_view text, JsonSyntax syntax) {
  auto value = read_json_text(testing::byte_span(text), syntax);
  if (!value) return "error: " + value.error().text();
  std::vector<std::uint8_t> out;
  write_json(*value, JsonStyle::kCompact, out);
  return std::string(out.begin(), out.end());
}

inline std::string written(const JsonValue& value, JsonStyle style) {
  std::vector<std::uint8_t> out;
  write_json(value, style, out);
  return std::string(out.begin(), out.end());
}

}  // namespace marrowkit::json_test

#endif  // MARROWKIT_SRC_JSON_TESTS_JSON_TEST_SUPPORT_H_
