/*
 * Takes a run from raw options to the call of process_pack, which does the actual work. The first
 * step that fails ends the run with its error, and the later steps are not started. `options` is
 * owned here and stays changeable until it is moved into the shared, read-only CompiledOptions.
 * The runtime is a local that process_pack borrows by reference, so it lives until that call has
 * returned.
 */
#include "src/driver/run_driver.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "src/driver/asset_type_mask_narrowing.h"
#include "src/driver/compiled_options.h"
#include "src/driver/pack_meta.h"
#include "src/driver/run_checks.h"
#include "src/pack_file/asset_type_matcher.h"
#include "src/runtime/processing_runtime.h"
#include "src/vfs/os_fs.h"

namespace marrowkit {
namespace {

// What is wrong with the `threads` option when its workers cannot start.
ProcessingError threads_error(std::uint64_t threads, const RuntimeStartError& error) {
  // With 5000 threads asked for and a system limit of 1000 the detail reads "the `threads` option
  // asks for 5000 worker threads, more than the 1000 threads this system can run at once. Choose a
  // lower value".
  std::string detail = "the `threads` option asks for " + std::to_string(threads) + " worker threads";
  if (error.system_limit) {
    detail += ", more than the " + std::to_string(*error.system_limit) + " threads this system can run at once";
  } else {
    // `started` counts the threads that did start, so the one that failed is the next: 7 started
    // gives "thread 8".
    detail += ", and the system could not start thread " + std::to_string(error.started + 1) + " of them";
    if (error.cause) detail += ": " + error.cause->text();
  }
  detail += ". Choose a lower value";
  return ProcessingError(ProcessingError::Variant::kProcessingRuntime, std::move(detail));
}

}  // namespace

std::expected<void, ProcessingError> run_driver(PressleOptions options, std::optional<StatusSender> status_sender,
                                                const ProcessPackServices& services) {
  // Kept until the end, where the compiled set moves into CompiledOptions.
  auto file_patterns = compile_file_patterns(options.file_options);
  if (!file_patterns) return std::unexpected(std::move(file_patterns.error()));
  if (auto checked = check_pack_directory(options.pack_directory); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  if (auto checked = check_output_path(options.global_options.output_file_path); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  if (auto checked = check_output_can_be_written(options.global_options.output_file_path); !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  // The costliest check, as it can walk the whole pack, so it follows the cheap ones; by now the
  // pack directory is known to be listable.
  if (auto checked =
          check_output_is_no_pack_file(options.pack_directory, options.global_options.ignore_system_and_hidden_files,
                                       options.global_options.output_file_path);
      !checked) {
    return std::unexpected(std::move(checked.error()));
  }
  if (auto checked = check_temporary_directory(); !checked) return std::unexpected(std::move(checked.error()));

  auto runtime = ProcessingRuntime::start(options.global_options.threads);
  if (!runtime) return std::unexpected(threads_error(options.global_options.threads, runtime.error()));
  auto filesystem = std::make_shared<const OsFilesystem>();

  // Stays full when the metadata step below is skipped, so that the narrowing then depends on the
  // options alone.
  AssetTypeMask mask = AssetTypeMask::full();
  GlobalOptions& global_options = options.global_options;
  if (global_options.validate_pack_metadata_file || global_options.automatic_minecraft_quirks_detection ||
      global_options.automatic_asset_types_mask_detection) {
    // The sender is lent as a pointer, null when nobody listens; it is moved away only in the
    // final call.
    auto read =
        read_pack_meta(*filesystem, options.pack_directory, global_options.work_around_minecraft_quirks,
                       global_options.automatic_minecraft_quirks_detection, status_sender ? &*status_sender : nullptr,
                       global_options.automatic_asset_types_mask_detection, mask);
    if (!read) return std::unexpected(ProcessingError(ProcessingError::Variant::kPackMeta, read.error().text()));
  }

  // Has to come before the next statement: `global_options` refers into `options`, which is moved
  // from there.
  auto matcher = std::make_shared<const AssetTypeMatcher>(narrow_asset_type_mask(mask, global_options));
  auto compiled = std::make_shared<const CompiledOptions>(
      CompiledOptions{.options = std::move(options), .file_patterns = std::move(*file_patterns)});
  // The first star opens the expected, the second the pointer it holds.
  return process_pack(std::move(filesystem), std::move(compiled), std::move(status_sender), std::move(matcher),
                      **runtime, services);
}

}  // namespace marrowkit
