// JavaPropertiesReader: the key-value pairs of a Java properties file in
// windows-1252, read with the syntax of java.util.Properties.load:
// - natural lines end at LF, CR or CR LF; a logical line continues over a
//   line whose end is preceded by an odd number of backslashes, and the
//   continuation's leading blanks (space, tab, form feed) are dropped;
// - lines that are blank, or whose first non-blank is "#" or "!", hold no
//   pair (a comment never continues);
// - the key ends at the first unescaped "=", ":" or blank; blanks and at
//   most one "=" or ":" after it are skipped, and the rest is the value;
// - escapes: \t \n \f \r, \uXXXX (an escaped UTF-16 surrogate pair is one
//   character), and a backslash before any other character stands for it.
// A malformed \u escape is an error naming its natural line; a lone
// surrogate cannot be represented and is one too. After an error the
// reader yields nothing more.
#ifndef MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_JAVA_PROPERTIES_READER_H_
#define MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_JAVA_PROPERTIES_READER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace marrowkit {

struct PropertiesPair {
  std::u32string key;
  std::u32string value;

  friend bool operator==(const PropertiesPair&, const PropertiesPair&) = default;
};

struct PropertiesParseError {
  std::string description;                   // e.g. "Malformed \uxxxx encoding: not hex."
  std::optional<std::uint64_t> line_number;  // 1-based, where known

  friend bool operator==(const PropertiesParseError&, const PropertiesParseError&) = default;
};

class JavaPropertiesReader {
 public:
  using Item = std::expected<PropertiesPair, PropertiesParseError>;

  // `text` must outlive the reader.
  explicit JavaPropertiesReader(std::span<const std::uint8_t> text) : text_(text) {}

  // The next pair in file order, or nullopt at the end (also after an error).
  std::optional<Item> next();

 private:
  // Collects the next logical line into line_; false at the end of input.
  bool read_logical_line();
  // Consumes one byte, counting natural lines.
  std::uint8_t take();
  // Decodes line_[begin, end) into `out`.
  std::expected<void, PropertiesParseError> convert(std::size_t begin, std::size_t end, std::u32string& out) const;
  std::uint64_t line_of(std::size_t offset) const;

  std::span<const std::uint8_t> text_;
  std::size_t position_ = 0;
  std::uint64_t natural_line_ = 1;  // the line of the next byte
  bool after_cr_ = false;
  bool failed_ = false;
  std::vector<std::uint8_t> line_;  // the logical line, continuations joined
  // (offset in line_, natural line) where each joined natural line begins.
  std::vector<std::pair<std::size_t, std::uint64_t>> segments_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PROPERTIES_FILE_JAVA_PROPERTIES_READER_H_
