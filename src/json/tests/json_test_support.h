// Helpers shared by the JSON tests.
#ifndef MARROWKIT_SRC_JSON_TESTS_JSON_TEST_SUPPORT_H_
#define MARROWKIT_SRC_JSON_TESTS_JSON_TEST_SUPPORT_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/json/json_reader.h"
#include "src/json/json_writer.h"

namespace marrowkit::json_test {

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The reader's result as text: the compact output, or "error: " + message.
inline std::string read_outcome(std::string_view text, JsonSyntax syntax) {
  auto value = read_json_text(bytes_of(text), syntax);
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
