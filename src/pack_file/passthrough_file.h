// PassthroughFile: the pack-file kind that copies a file byte for byte:
// TrueType fonts, font character-size tables, texts, legacy credits, NBT
// structures and force-included custom files. Its stream yields one chunk
// per read of the file, at most 8192 bytes each, every chunk with the
// status chosen for the asset type; then the end, or one I/O error item.
#ifndef MARROWKIT_SRC_PACK_FILE_PASSTHROUGH_FILE_H_
#define MARROWKIT_SRC_PACK_FILE_PASSTHROUGH_FILE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "src/options/file_options.h"
#include "src/pack_file/pack_file.h"
#include "src/util/byte_reader.h"

namespace marrowkit {

class PassthroughFile {
 public:
  // The most bytes one chunk holds.
  static constexpr std::size_t kReadSize = 8192;

  // Chooses the status and compression flag for the asset type; one that
  // is never passed through is an internal error.
  explicit PassthroughFile(PackFileInput<PassthroughFileOptions> input);

  // Reads nothing; no canonical extension.
  OptimizedPackFile process() &&;

 private:
  std::unique_ptr<ByteReader> reader_;
  std::string status_;
  bool is_compressed_;
};

// The stream of a PassthroughFile.
class PassthroughFileStream : public PackFileStream {
 public:
  PassthroughFileStream(std::unique_ptr<ByteReader> reader, std::string status);
  std::optional<PackFileItem> next() override;

 private:
  std::unique_ptr<ByteReader> reader_;
  std::vector<std::uint8_t> buffer_;  // a fresh one after each chunk
  std::string status_;
  bool end_of_input_ = false;
  bool readable_ = false;
  bool errored_ = false;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PACK_FILE_PASSTHROUGH_FILE_H_
