#include "src/driver/process_pack_file.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "src/driver/pack_file_dispatch.h"
#include "src/pack_file/entry_name.h"
#include "src/pack_file/png_file/texture_pixel_size.h"

namespace marrowkit {
namespace {

// The data of a file's entry: the chunks of the kind's stream, starting
// with the item already taken from it, up to the stream's end or its first
// error item. The data then ends, and the error is kept for the caller, who
// reports it as the file's error.
class EntryData final : public ChunkSource {
 public:
  // `first`: the item already taken from `stream` (nullopt when `stream`
  // had already ended).
  EntryData(PackFileStream& stream, std::optional<PackFileItem> first)
      : stream_(stream), pending_(std::move(first)), ended_(!pending_.has_value()) {}

  // Never polls the stream again after its end or error.
  std::optional<std::span<const std::uint8_t>> next() override {
    std::optional<PackFileItem> item;
    if (pending_) {
      item = std::exchange(pending_, std::nullopt);
    } else if (!ended_) {
      item = stream_.next();
    }
    if (item) {
      if (auto* chunk = std::get_if<PackFileChunk>(&*item)) {
        current_ = std::move(chunk->data);
        return current_.span();
      }
      error_ = std::get<PackFileError>(std::move(*item));
    }
    ended_ = true;
    current_ = {};
    return std::nullopt;
  }

  // The error item that ended the data, if one did.
  const std::optional<PackFileError>& error() const {
    return error_;
  }

 private:
  PackFileStream& stream_;
  std::optional<PackFileItem> pending_;
  bool ended_;
  SharedBytes current_;
  std::optional<PackFileError> error_;
};

// Whether an entry stored at `pressle_time` is as new as a file last
// changed at `modification_time` (equal times count as unchanged).
bool unchanged_since(SystemTime pressle_time, std::uint64_t modification_time) {
  return pressle_time >= 0 && static_cast<std::uint64_t>(pressle_time) >= modification_time;
}

void report(std::optional<StatusSender>& status_sender, std::string path, std::string status,
            std::optional<std::string> error) {
  if (!status_sender) return;
  status_sender->send(PackFileProcessed{
      .path = std::move(path),
      .status = std::move(status),
      .error = std::move(error),
      .skipped = false,
  });
}

}  // namespace

CandidateOutcome process_pack_file(Candidate candidate, const PressleOptions& options, ZipWriter& writer,
                                   const OsFilesystem& filesystem, std::span<const AssetType> asset_types,
                                   const PackFileEntry& entry, std::atomic<bool>& processing_error_flag,
                                   std::optional<StatusSender>& status_sender) {
  const std::optional<AssetType> type = accepting_asset_type(asset_types, candidate);
  if (!type) return CandidateOutcome::kNotAccepted;
  if (auto* png = std::get_if<PngFileOptions>(&candidate); png != nullptr && png->downsize_if_single_color) {
    png->keep_pixel_size = pixel_size_read_at_path(entry.relative_path.text()) ||
                           std::ranges::any_of(kTextureMetadataSuffixes, [&](std::string_view suffix) {
                             return filesystem.exists_beside(entry, suffix);
                           });
  }

  auto opened = filesystem.open_with_metadata(entry);
  if (!opened) {
    processing_error_flag.store(true, std::memory_order_relaxed);
    report(status_sender, entry.relative_path.text(), "Error opening pack file", opened.error().text());
    return CandidateOutcome::kDone;
  }
  const std::uint64_t size_hint = opened->size_hint;
  const std::optional<std::uint64_t> modification_time = opened->modification_time;

  OptimizedPackFile optimized = process_with_kind(*type, candidate, std::move(*opened));
  std::string name = entry_name(entry.relative_path.text(), optimized.canonical_extension);

  std::string status;
  std::optional<std::string> error;
  bool copied = false;
  const std::optional<SystemTime> previous_time = writer.previous_file_pressle_time(name);
  if (previous_time && modification_time && unchanged_since(*previous_time, *modification_time)) {
    // The kind's stream is never polled: the file is not read. An entry
    // whose stored bytes are damaged is made anew from the file instead,
    // as if it had changed.
    auto added = writer.add_previous_file(name);
    if (added || added.error().variant() != PressleZipError::Variant::kDamagedPreviousFile) {
      copied = true;
      status = "Copied from previous run";
      if (!added) error = added.error().text();
    }
  }
  if (!copied) {
    std::optional<PackFileItem> first = optimized.optimized_data->next();
    if (!first) {
      status = "Copied (empty file)";
    } else if (const auto* chunk = std::get_if<PackFileChunk>(&*first)) {
      status = chunk->status;
    } else {
      status = "Error";
    }
    EntryData data(*optimized.optimized_data, std::move(first));
    const bool skip_compression = optimized.is_compressed && !options.global_options.recompress_compressed_files;
    auto added = writer.add_file(name, data, skip_compression, size_hint);
    if (data.error()) {
      error = data.error()->text();
    } else if (!added) {
      error = added.error().text();
    }
  }
  // Close the file before a send that may wait for room.
  optimized.optimized_data.reset();

  // The flag is set by the time the failure is reported.
  if (error) processing_error_flag.store(true, std::memory_order_relaxed);
  report(status_sender, std::move(name), std::move(status), std::move(error));
  return CandidateOutcome::kDone;
}

}  // namespace marrowkit
