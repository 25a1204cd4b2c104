// Reading an option record (a per-file options record, or the global
// options) from TOML: each record is described by a RecordSchema, its keys
// in declaration order with one value reader each.
//
// A table is read entry by entry in document order: an unknown key, a key
// met twice or a bad value ends the reading with its message; keys left out
// keep the record's defaults, except required ones. An array gives the
// values of every key positionally. Anything else is the wrong type.
#ifndef MARROWKIT_SRC_OPTIONS_RECORD_READER_H_
#define MARROWKIT_SRC_OPTIONS_RECORD_READER_H_

#include <toml++/toml.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/options/option_messages.h"
#include "src/options/toml_document.h"

namespace marrowkit {

template <typename Record>
struct FieldSchema {
  std::string_view key;
  ReadResult<void> (*read)(const toml::node& value, Record& record);
};

template <typename Record, std::size_t N>
struct RecordSchema {
  static_assert(N <= 32);
  std::string_view name;
  std::array<FieldSchema<Record>, N> fields;
  // Bit i set: field i has no default and must be given.
  std::uint32_t required = 0;

  std::array<std::string_view, N> keys() const {
    std::array<std::string_view, N> keys;
    for (std::size_t i = 0; i < N; ++i) keys[i] = fields[i].key;
    return keys;
  }

  std::optional<std::size_t> find(std::string_view key) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (fields[i].key == key) return i;
    }
    return std::nullopt;
  }
};

// A FieldSchema reader that stores what `Reader` yields in `Member`.
template <typename Record, auto Member, auto Reader>
ReadResult<void> set_field(const toml::node& value, Record& record) {
  auto result = Reader(value);
  if (!result) return std::unexpected(std::move(result.error()));
  record.*Member = std::move(*result);
  return {};
}

template <typename Record, std::size_t N>
ReadResult<Record> read_record(const toml::node& value, const RecordSchema<Record, N>& schema) {
  Record record{};
  if (const toml::table* table = value.as_table()) {
    std::uint32_t seen = 0;
    for (const TomlEntry& entry : ordered_entries(*table)) {
      const std::optional<std::size_t> index = schema.find(entry.key);
      if (!index) {
        const auto keys = schema.keys();
        return option_failure(unknown_field(entry.key, keys));
      }
      const std::uint32_t bit = std::uint32_t{1} << *index;
      if (seen & bit) return option_failure(duplicate_field(entry.key));
      seen |= bit;
      if (ReadResult<void> read = schema.fields[*index].read(*entry.value, record); !read) {
        return std::unexpected(std::move(read.error()));
      }
    }
    const std::uint32_t missing = schema.required & ~seen;
    for (std::size_t i = 0; i < N; ++i) {
      if ((missing >> i) & 1u) return option_failure(missing_field(schema.fields[i].key));
    }
    return record;
  }

  if (const toml::array* array = value.as_array()) {
    for (std::size_t i = 0; i < N; ++i) {
      if (i == array->size()) {
        return option_failure(invalid_length(i, "struct " + std::string(schema.name) + " with " + std::to_string(N) +
                                                    (N == 1 ? " element" : " elements")));
      }
      if (ReadResult<void> read = schema.fields[i].read((*array)[i], record); !read) {
        return std::unexpected(std::move(read.error()));
      }
    }
    if (array->size() > N) {
      return option_failure(invalid_length(
          array->size(), N == 1 ? "1 element in sequence" : std::to_string(N) + " elements in sequence"));
    }
    return record;
  }

  return option_failure(invalid_type(value, "struct " + std::string(schema.name)));
}

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_OPTIONS_RECORD_READER_H_
