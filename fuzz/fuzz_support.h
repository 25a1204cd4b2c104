// Helpers of every fuzz target: a property check that turns a broken
// property into a finding, a byte reader that hands its input out in
// pieces of chosen sizes and a scratch directory. The pack-file kinds'
// helpers are in src/pack_file/fuzz/pack_file_fuzz_support.h.
#ifndef MARROWKIT_FUZZ_FUZZ_SUPPORT_H_
#define MARROWKIT_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "src/util/byte_reader.h"

namespace marrowkit::fuzz {

// When `holds` is false: prints `property` to standard error and aborts,
// which libFuzzer records as a crash of the current input.
void check(bool holds, std::string_view property);

// Reads `bytes` (which must outlive the reader) in pieces: the n-th read
// returns at most piece_sizes[n % size] bytes, 0 standing for "all that
// fits". Empty `piece_sizes`: whole reads.
class PiecewiseByteReader final : public ByteReader {
 public:
  PiecewiseByteReader(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t> piece_sizes)
      : bytes_(bytes), piece_sizes_(std::move(piece_sizes)) {}
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) override;

 private:
  std::span<const std::uint8_t> bytes_;
  std::vector<std::uint8_t> piece_sizes_;
  std::size_t position_ = 0;
  std::size_t reads_ = 0;
};

// A directory of this process's own for files a target writes, made on
// first use and removed when the process exits.
const std::filesystem::path& scratch_directory();

inline std::string_view as_text(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
inline std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace marrowkit::fuzz

#endif  // MARROWKIT_FUZZ_FUZZ_SUPPORT_H_
