#include "src/driver/process_pack.h"

#include <atomic>
#include <utility>
#include <vector>

#include "src/driver/options_fingerprint.h"
#include "src/driver/own_files.h"
#include "src/driver/pack_file_task.h"
#include "src/driver/task_permits.h"
#include "src/driver/zip_settings.h"
#include "src/pressle_zip/pressle_zip.h"
#include "src/util/internal_error.h"

namespace marrowkit {
namespace {

void send(std::optional<StatusSender>& status_sender, StatusNotification notification) {
  if (status_sender) status_sender->send(std::move(notification));
}

// The previous run's ZIP at `path`: none when it does not exist.
std::expected<std::unique_ptr<PreviousZipSource>, ProcessingError> open_previous_zip(
    const std::filesystem::path& path) {
  auto source = PreviousZipSource::open_file(path.string());
  if (source) return std::move(*source);
  // A first run has no output file yet, so a missing one is no error. Any other failure to open
  // it, a denied permission for example, ends the run.
  if (source.error().kind() == IoErrorKind::kNotFound) return nullptr;
  return std::unexpected(ProcessingError(ProcessingError::Variant::kIo, source.error().text()));
}

// The writer of the run, over the previous run's ZIP when processing times
// are stored and that ZIP can be used: one that cannot be read gives a
// warning, one whose entries were made otherwise gives a notice, and both
// leave a writer without it.
std::expected<std::shared_ptr<ZipWriter>, ProcessingError> create_writer(const PressleOptions& options,
                                                                         AssetTypeMask mask,
                                                                         std::optional<StatusSender>& status_sender,
                                                                         const ProcessPackServices& services) {
  const GlobalOptions& global_options = options.global_options;
  PressleZipSettings settings = pressle_zip_settings(global_options);
  settings.options_fingerprint = options_fingerprint(options, mask);
  std::unique_ptr<PreviousZipSource> previous_zip;
  if (settings.store_pressle_time) {
    auto opened = open_previous_zip(global_options.output_file_path);
    if (!opened) return std::unexpected(std::move(opened.error()));
    previous_zip = std::move(*opened);
  }
  const bool had_previous_zip = previous_zip != nullptr;
  auto writer = services.create_writer(std::move(previous_zip), settings);
  if (!writer && had_previous_zip) {
    const PressleZipError::Variant variant = writer.error().variant();
    if (variant == PressleZipError::Variant::kPreviousZipParse) {
      send(status_sender, Warning{PreviousZipUnusable{writer.error().detail()}});
      writer = services.create_writer(nullptr, settings);
    } else if (variant == PressleZipError::Variant::kPreviousZipNotReusable) {
      send(status_sender, Notice{writer.error().text() +
                                 ". It will not be used to speed up processing: every file is processed anew"});
      writer = services.create_writer(nullptr, settings);
    }
  }
  if (!writer) return std::unexpected(ProcessingError(ProcessingError::Variant::kZip, writer.error().text()));
  return std::move(*writer);
}

}  // namespace

ProcessPackServices ProcessPackServices::standard() {
  return ProcessPackServices{
      .create_writer = [](std::unique_ptr<PreviousZipSource> previous_zip, const PressleZipSettings& settings)
          -> std::expected<std::shared_ptr<ZipWriter>, PressleZipError> {
        auto zip = PressleZip::create(settings, std::move(previous_zip));
        if (!zip) return std::unexpected(std::move(zip.error()));
        // The unique_ptr becomes a shared_ptr because every task holds a reference to the writer.
        return std::shared_ptr<ZipWriter>(std::move(*zip));
      },
      .system_id_if_computed = [] { return SystemId::get_if_computed(); },
      .pack_file_task_started = {},
  };
}

std::expected<void, ProcessingError> process_pack(std::shared_ptr<const OsFilesystem> filesystem,
                                                  std::shared_ptr<const CompiledOptions> options,
                                                  std::optional<StatusSender> status_sender,
                                                  std::shared_ptr<const AssetTypeMatcher> matcher,
                                                  ProcessingRuntime& runtime, const ProcessPackServices& services) {
  const GlobalOptions& global_options = options->options.global_options;
  // The output file and the run's temporary files are never pack files.
  FileIterator walk =
      filesystem->file_iterator(options->options.pack_directory, global_options.ignore_system_and_hidden_files,
                                own_files(global_options.output_file_path));

  auto writer = create_writer(options->options, matcher->mask(), status_sender, services);
  if (!writer) return std::unexpected(std::move(writer.error()));

  PackFileTaskShared shared{
      .options = options,
      .matcher = std::move(matcher),
      .filesystem = std::move(filesystem),
      .writer = std::move(*writer),
      .entry_claims = std::make_shared<EntryClaims>(),
      .processing_error_flag = std::make_shared<std::atomic<bool>>(false),
      .permits = TaskPermits::create(global_options.threads),
      .task_started = services.pack_file_task_started,
  };
  std::vector<JoinHandle> tasks;
  tasks.reserve(shared.writer->previous_file_count());

  while (std::optional<WalkItem> item = walk.next()) {
    if (shared.processing_error_flag->load(std::memory_order_relaxed)) break;
    TaskPermits::Permit permit = TaskPermits::acquire(shared.permits);
    // std::function wants a copyable task: the move-only parts travel in
    // one shared state, released by the runtime once the task has run.
    struct TaskState {
      WalkItem item;
      TaskPermits::Permit permit;
      std::optional<StatusSender> status_sender;
    };
    auto state = std::make_shared<TaskState>(TaskState{std::move(*item), std::move(permit), status_sender});
    tasks.push_back(runtime.spawn([state, shared] {
      pack_file_task(std::move(state->item), std::move(state->permit), std::move(state->status_sender), shared);
    }));
  }
  // Close the walk's directory handles before waiting.
  { const FileIterator finished = std::move(walk); }

  // pack_file_task catches what its files throw; anything else ending a
  // task abnormally fails the run the same way.
  for (JoinHandle& task : tasks) {
    if (task.join()) shared.processing_error_flag->store(true, std::memory_order_relaxed);
  }
  tasks.clear();

  if (shared.processing_error_flag->load(std::memory_order_relaxed)) {
    return std::unexpected(ProcessingError(ProcessingError::Variant::kPackFileProcessing, {}));
  }

  send(status_sender, ZipFinishStarted{});
  std::shared_ptr<ZipWriter> sole_writer = std::move(shared.writer);
  shared = {};
  if (sole_writer.use_count() != 1) internal_error("Unexpected number of strong references to PressleZip");
  if (auto finished = sole_writer->finish(global_options.output_file_path); !finished) {
    return std::unexpected(ProcessingError(ProcessingError::Variant::kZip, finished.error().text()));
  }

  if (status_sender) {
    if (const std::optional<SystemId> system_id = services.system_id_if_computed()) {
      if (system_id->low_entropy) status_sender->send(Warning{LowEntropySystemId{}});
      if (system_id->is_volatile) status_sender->send(Warning{VolatileSystemId{}});
    }
  }
  return {};
}

}  // namespace marrowkit
