/*
 * Puts a PressleZip behind the PackZipWriter interface. Each call is passed on unchanged to the
 * one PressleZip the adapter owns, with no lock or state added here, so the threading rules of the
 * interface rest wholly on that object. The factory creates the PressleZip first and wraps it only
 * when that has succeeded.
 */
#include "src/driver/pressle_zip_writer.h"

#include <utility>

#include "src/pressle_zip/pressle_zip.h"

namespace marrowkit {
namespace {

class PressleZipWriter : public PackZipWriter {
 public:
  explicit PressleZipWriter(std::unique_ptr<PressleZip> zip) : zip_(std::move(zip)) {}

  std::optional<SystemTime> previous_file_pressle_time(std::string_view entry_name) const override {
    return zip_->previous_file_pressle_time(entry_name);
  }
  std::expected<void, PressleZipError> add_file(std::string_view entry_name, PackFileStream& data,
                                                bool skip_compression, std::uint64_t size_hint) override {
    return zip_->add_file(entry_name, data, skip_compression, size_hint);
  }
  std::size_t previous_file_count() const override { return zip_->previous_file_count(); }
  std::expected<void, PressleZipError> add_previous_file(std::string_view entry_name) override {
    return zip_->add_previous_file(entry_name);
  }
  std::expected<void, PressleZipError> finish(const std::filesystem::path& output_file_path) override {
    return zip_->finish(output_file_path);
  }

 private:
  std::unique_ptr<PressleZip> zip_;
};

}  // namespace

std::expected<std::shared_ptr<PackZipWriter>, PressleZipError> create_pressle_zip_writer(
    std::unique_ptr<PreviousZipSource> previous_zip, const PressleZipSettings& settings) {
  auto zip = PressleZip::create(settings, std::move(previous_zip));
  // Handed on as it is, so the caller can still tell a PreviousZipParse from other failures by its
  // variant.
  if (!zip) return std::unexpected(std::move(zip.error()));
  return std::make_shared<PressleZipWriter>(std::move(*zip));
}

}  // namespace marrowkit
