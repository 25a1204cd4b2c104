// ObfuscationEngine: bends the fields of the ZIP records just before they
// are written, so that they no longer describe the archive faithfully while
// a reader that finds entries through the central directory still gets every
// entry's bytes. Kept intact: each central directory header's name, method,
// compressed size and (apart from the 4-byte shift of the ZIP prefix) local
// header offset, and each local header's signature and a name length that
// matches the name bytes after it.
//
// Each record is either tuned (the milder form), with probability
// `discretion_percentage` percent, or blanked; the decision and every other
// choice are draws from the calling thread's generator (obfuscation_rng.h).
// With the mode off nothing changes and nothing is drawn.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_OBFUSCATION_ENGINE_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_OBFUSCATION_ENGINE_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "src/pressle_zip/pressle_zip_settings.h"
#include "src/pressle_zip/zip_file_record.h"
#include "src/pressle_zip/zip_format.h"

namespace marrowkit {

class ObfuscationEngine {
 public:
  enum class Mode : std::uint8_t { kOff, kOn, kOnWithJava8Workaround };

  ObfuscationEngine(bool size_increasing, Mode mode, std::uint8_t discretion_percentage);
  // Off without enable_obfuscation; on, with the Java 8 workaround when
  // java8_zip_parsing_workaround is set.
  static ObfuscationEngine from_settings(const PressleZipSettings& settings);

  bool enabled() const {
    return mode_ != Mode::kOff;
  }
  // Whether the ZIP prefix is written and every offset lowered by its size.
  bool writes_prefix() const {
    return enabled() && size_increasing_;
  }

  // A local header, after its central directory entry was recorded; the
  // seed is the entry's true CRC-32. The name keeps its length or shrinks.
  void obfuscate_local_file_header(LocalFileHeader& header) const;
  // A central directory header (seed: the entry's true CRC-32).
  void obfuscate_central_directory_header(CentralDirectoryHeader& header) const;
  // The end records (seed: total entries XOR the ZIP64 end record offset,
  // both before obfuscation).
  void obfuscate_end_of_central_directory(EndOfCentralDirectory& end) const;
  // The prefix when writes_prefix(), else nothing (and no draw).
  std::optional<std::array<std::uint8_t, kZipPrefixSize>> zip_prefix(std::uint64_t seed) const;

 private:
  bool tuned(std::uint64_t seed) const;

  bool size_increasing_;
  Mode mode_;
  std::uint8_t discretion_percentage_;
};

// The uncompressed size a tuned central directory header gives a deflated
// entry of `compressed_size` stored bytes.
inline std::uint32_t tuned_central_uncompressed_size(std::uint32_t compressed_size) {
  return (compressed_size & 0xFFF) | 0x1000;
}

// The tuned name: ASCII digits d become (d + k + 1) mod 10, characters with
// the Lowercase property their full uppercase mapping, else those with the
// Uppercase property their full lowercase mapping (root locale); the output
// ends before the first character that would make it longer in UTF-8 than
// `name`. `name` is valid UTF-8.
std::string rewrite_obfuscated_name(std::string_view name, std::uint32_t k);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_OBFUSCATION_ENGINE_H_
