#include "src/driver/entry_claims.h"

#include "src/util/internal_error.h"

namespace marrowkit {

std::optional<std::string> EntryClaims::claim(std::string_view name, std::string_view pack_file) {
  std::lock_guard lock(mutex_);
  const auto [claimed, added] = pack_files_.try_emplace(std::string(name), pack_file);
  if (added || claimed->second == pack_file) return std::nullopt;
  return claimed->second;
}

std::optional<SystemTime> ClaimingZipWriter::previous_file_pressle_time(std::string_view path) const {
  return writer_.previous_file_pressle_time(path);
}

std::size_t ClaimingZipWriter::previous_file_count() const {
  return writer_.previous_file_count();
}

std::expected<void, PressleZipError> ClaimingZipWriter::claim(std::string_view path) {
  if (const std::optional<std::string> first = claims_.claim(path, pack_file_)) {
    return std::unexpected(PressleZipError::duplicate_path(path, *first, pack_file_));
  }
  return {};
}

std::expected<void, PressleZipError> ClaimingZipWriter::add_file(std::string_view path, ChunkSource& data,
                                                                 bool skip_compression, std::uint64_t size_hint) {
  if (auto claimed = claim(path); !claimed) return claimed;
  return writer_.add_file(path, data, skip_compression, size_hint);
}

std::expected<void, PressleZipError> ClaimingZipWriter::add_previous_file(std::string_view path) {
  if (auto claimed = claim(path); !claimed) return claimed;
  return writer_.add_previous_file(path);
}

std::expected<void, PressleZipError> ClaimingZipWriter::finish(const std::filesystem::path&) {
  internal_error("ClaimingZipWriter::finish called");
}

}  // namespace marrowkit
