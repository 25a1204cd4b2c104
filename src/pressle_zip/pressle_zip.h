// PressleZip: the writer of a run's one output ZIP. Worker threads add
// entries concurrently; each add_file spools, checksums and compresses its
// entry in the calling thread without holding the writer's lock, and only
// appends the finished entry under it. The archive is assembled in a
// spooled buffer; nothing is written at the output path before finish(),
// which replaces the output file only once the whole archive is on disk.
//
// Invariants:
// - Each successful add_file leaves exactly one new name in the central
//   directory index, and either one new local header plus data at the end
//   of the ZIP buffer or, when deduplication finds identical stored bytes
//   already written, none (the name then points at that local header).
// - The central directory index holds the true values of every entry; the
//   record-forming steps may alter only the bytes written.
// - Every failure of one entry leaves the writer usable for the others. An
//   I/O failure after an entry's name was recorded leaves it behind: a
//   writer that saw one must not be finished.
// - Entries are copied only from a previous ZIP that carries this run's
//   options fingerprint, and a ZIP that stores processing times carries
//   the fingerprint of its run.
#ifndef MARROWKIT_SRC_PRESSLE_ZIP_PRESSLE_ZIP_H_
#define MARROWKIT_SRC_PRESSLE_ZIP_PRESSLE_ZIP_H_

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "src/pressle_zip/chunk_source.h"
#include "src/pressle_zip/obfuscation_engine.h"
#include "src/pressle_zip/output_file_replacement.h"
#include "src/pressle_zip/pressle_zip_error.h"
#include "src/pressle_zip/pressle_zip_settings.h"
#include "src/pressle_zip/previous_zip_reader.h"
#include "src/pressle_zip/previous_zip_source.h"
#include "src/pressle_zip/stored_data.h"
#include "src/pressle_zip/system_time_sanitizer.h"
#include "src/pressle_zip/zip_file_record.h"
#include "src/pressle_zip/zip_writer.h"
#include "src/pressle_zip/zopfli_iteration_model.h"

namespace marrowkit {

class PressleZip final : public ZipWriter {
 public:
  // A writer with the settings. `previous_zip`, the previous run's output
  // (given only when processing times are stored), is read into the index
  // of reusable entries and kept open for copying; any problem with it is
  // PreviousZipParse, and a ZIP whose entries were made otherwise (it holds
  // another options fingerprint, or none while its entries hold processing
  // times) is PreviousZipNotReusable; after either the caller may create a
  // writer without it. `date_cipher` keys the processing times; without one
  // the process's cipher is used, built on first need.
  static std::expected<std::unique_ptr<PressleZip>, PressleZipError> create(
      const PressleZipSettings& settings, std::unique_ptr<PreviousZipSource> previous_zip = nullptr,
      const SystemTimeSanitizer* date_cipher = nullptr);

  PressleZip(const PressleZip&) = delete;
  PressleZip& operator=(const PressleZip&) = delete;
  ~PressleZip() override;

  // Adds the entry `path` (a pack-relative path: UTF-8, "/" separators,
  // shorter than 65536 bytes) with the data of `data`'s chunks in order.
  // `skip_compression` stores the data as it is; `size_hint` (the file's
  // size on disk) only sizes the first memory reservation. Safe to call
  // from many threads at once.
  std::expected<void, PressleZipError> add_file(std::string_view path, ChunkSource& data, bool skip_compression,
                                                std::uint64_t size_hint) override;

  // The processing time that the previous ZIP holds for the entry `path`,
  // if any. Needs no lock.
  std::optional<SystemTime> previous_file_pressle_time(std::string_view path) const override;
  // The number of entries of the previous ZIP's index.
  std::size_t previous_file_count() const override {
    return previous_index_.size();
  }

  // Copies the entry `path` of the previous ZIP, its stored bytes as they
  // are, with the same processing time. The bytes are read and checked
  // first, without the lock (see previous_entry_check.h); when they do not
  // check out, nothing is added and the call fails with
  // DamagedPreviousFile. Safe to call from many threads at once, also
  // beside add_file.
  std::expected<void, PressleZipError> add_previous_file(std::string_view path) override;

  // Writes the central directory and the end records (followed by the
  // options fingerprint when processing times are stored) and puts the
  // archive at `output_file_path`, replacing an existing file only when
  // all of it was written and synced; on failure that file is left as it
  // was. Call once, after every other call has returned; the writer is
  // spent then.
  std::expected<void, PressleZipError> finish(const std::filesystem::path& output_file_path, OutputFileCalls calls);
  std::expected<void, PressleZipError> finish(const std::filesystem::path& output_file_path) override {
    return finish(output_file_path, OutputFileCalls::system());
  }

  const PressleZipSettings& settings() const {
    return settings_;
  }

 private:
  struct Archive;

  PressleZip(const PressleZipSettings& settings, std::unique_ptr<Archive> archive,
             std::unique_ptr<PreviousZipSource> previous_zip, PreviousZipIndex previous_index,
             const SystemTimeSanitizer* date_cipher);

  const SystemTimeSanitizer& date_cipher() const;

  // Appends one entry whose header is formed; the caller holds the lock.
  std::expected<void, PressleZipError> append_entry(Archive& archive, LocalFileHeader header, StoredData& data);

  // The date field of an entry made at `pressle_time` (taken only when
  // processing times are stored) with data of checksum `crc32`.
  std::expected<std::uint32_t, PressleZipError> entry_date_field(std::optional<std::int64_t> pressle_time,
                                                                 std::uint32_t crc32) const;

  // The steps between forming a record from the true values and writing
  // it, where the record's fields may be altered. The central directory
  // index and the deduplication index are updated before them, and a local
  // header's written length is taken after them.
  void alter_local_file_header(LocalFileHeader& header) const;
  void alter_central_directory_header(CentralDirectoryHeader& header) const;
  void alter_end_of_central_directory(EndOfCentralDirectory& end) const;

  const PressleZipSettings settings_;
  const ZopfliIterationModel iteration_model_;
  const ObfuscationEngine obfuscation_;
  // Read-only after create(); the previous run's output (null without
  // one), read by many threads at once.
  const PreviousZipIndex previous_index_;
  const std::unique_ptr<PreviousZipSource> previous_zip_;
  // Null: the process's cipher.
  const SystemTimeSanitizer* const date_cipher_;
  std::mutex mutex_;
  // Guarded by mutex_; null once finish() has taken it.
  std::unique_ptr<Archive> archive_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_PRESSLE_ZIP_PRESSLE_ZIP_H_
