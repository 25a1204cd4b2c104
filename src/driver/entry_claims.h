// EntryClaims: which pack file each entry name of a run's ZIP belongs to.
// Two pack files may become one entry (s.ogg and s.wav, m.json and
// m.jsonc); the ZIP holds one of them, and the error of the other names
// both. ClaimingZipWriter is one pack file's view of the run's writer that
// claims every entry name before the writer is asked for it.
#ifndef MARROWKIT_SRC_DRIVER_ENTRY_CLAIMS_H_
#define MARROWKIT_SRC_DRIVER_ENTRY_CLAIMS_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "src/pressle_zip/zip_writer.h"

namespace marrowkit {

// Safe to share between threads; a claim is never given back, so the
// first pack file to claim a name keeps it for the run.
class EntryClaims {
 public:
  // Claims `name` for the pack file `pack_file`: the other pack file that
  // claimed it first, if one did.
  std::optional<std::string> claim(std::string_view name, std::string_view pack_file);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::string> pack_files_;
};

// Adds entries for the pack file `pack_file` through `writer`. A name
// that another pack file claimed fails with the duplicate-path error that
// names both files, without asking `writer`. finish() belongs to the
// run's writer itself and is an internal error here.
class ClaimingZipWriter final : public ZipWriter {
 public:
  ClaimingZipWriter(ZipWriter& writer, EntryClaims& claims, std::string_view pack_file)
      : writer_(writer), claims_(claims), pack_file_(pack_file) {}

  std::optional<SystemTime> previous_file_pressle_time(std::string_view path) const override;
  std::size_t previous_file_count() const override;
  std::expected<void, PressleZipError> add_file(std::string_view path, ChunkSource& data, bool skip_compression,
                                                std::uint64_t size_hint) override;
  std::expected<void, PressleZipError> add_previous_file(std::string_view path) override;
  std::expected<void, PressleZipError> finish(const std::filesystem::path& output_file_path) override;

 private:
  std::expected<void, PressleZipError> claim(std::string_view path);

  ZipWriter& writer_;
  EntryClaims& claims_;
  std::string_view pack_file_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_ENTRY_CLAIMS_H_
