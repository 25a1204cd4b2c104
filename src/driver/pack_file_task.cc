#include "src/driver/pack_file_task.h"

#include <unistd.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "src/driver/candidate.h"
#include "src/driver/entry_claims.h"
#include "src/driver/process_pack_file.h"
#include "src/util/file_io.h"
#include "src/util/internal_error.h"
#include "src/util/utf8.h"

namespace marrowkit {
namespace {

// Best effort: the message has no other way out.
void write_to_standard_error(std::string_view text) {
  (void)write_all(STDERR_FILENO, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// Tries the candidates of `entry` in order until one is taken.
void process_entry(const PackFileEntry& entry, std::optional<StatusSender>& status_sender,
                   const PackFileTaskShared& shared) {
  const PressleOptions& options = shared.options->options;
  const MinecraftQuirkSet quirks = options.global_options.work_around_minecraft_quirks;
  const std::vector<AssetType> asset_types = shared.matcher->matching_asset_types(entry.relative_path.text());
  const bool matched_asset_type = asset_types.front() != AssetType::kCustom;

  ClaimingZipWriter writer(*shared.writer, *shared.entry_claims, entry.relative_path.text());

  auto attempt = [&](Candidate candidate) {
    set_quirk_fields(candidate, quirks);
    return process_pack_file(std::move(candidate), options, writer, *shared.filesystem, asset_types, entry,
                             *shared.processing_error_flag, status_sender) == CandidateOutcome::kDone;
  };

  for (std::size_t index : shared.options->file_patterns.matches(entry.relative_path.text())) {
    if (index >= options.file_options.size()) internal_error("IndexMap: index out of bounds");
    if (attempt(candidate_of(options.file_options[index].options))) return;
  }
  if (matched_asset_type) {
    for (Candidate& candidate : default_candidates()) {
      if (attempt(std::move(candidate))) return;
    }
  }
  if (status_sender) {
    status_sender->send(PackFileProcessed{
        .path = entry.relative_path.text(),
        .status = "Skipped",
        .error = std::nullopt,
        .skipped = true,
    });
  }
}

void run_task(WalkItem& item, std::optional<StatusSender>& status_sender, const PackFileTaskShared& shared) {
  if (!item) {
    // Relaxed order is enough for a flag that is only ever set to true and carries no other data
    // with it. It is set even when there is no status sender.
    shared.processing_error_flag->store(true, std::memory_order_relaxed);
    if (status_sender) {
      status_sender->send(PackFileProcessed{
          .path = "-",
          .status = "Pack directory scan error",
          .error = item.error().text(),
          .skipped = false,
      });
    }
    return;
  }
  process_entry(*item, status_sender, shared);
}

}  // namespace

// The permit is held for the task's whole life and given back, with the
// sender, as this returns.
void pack_file_task(WalkItem item, [[maybe_unused]] TaskPermits::Permit permit,
                    std::optional<StatusSender> status_sender, const PackFileTaskShared& shared) {
  // The line names the pack file (none for a walk error). The flag is set
  // first; building the line may itself run out of memory.
  const auto report_internal_error = [&](std::string_view what) noexcept {
    shared.processing_error_flag->store(true, std::memory_order_relaxed);
    try {
      std::string line = "Internal error";
      if (item) line += " while processing " + escape_control_characters(item->relative_path.text());
      write_to_standard_error(line + ": " + escape_control_characters(what) + "\n");
    } catch (...) {
      write_to_standard_error("Internal error\n");
    }
  };
  try {
    if (shared.task_started) shared.task_started(*shared.permits);
    run_task(item, status_sender, shared);
  } catch (const std::exception& error) {
    report_internal_error(error.what());
  } catch (...) {
    report_internal_error("unknown exception");
  }
}

}  // namespace marrowkit
