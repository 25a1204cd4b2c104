/*
 * Turns an error's variant and the wrapped error's text into one display string when the error is
 * built, so text() only hands back a stored string.
 */
#include "src/driver/processing_error.h"

#include <utility>

namespace marrowkit {
namespace {

// For kIo with detail "disk full" the result is "I/O error: disk full". The switch has no default
// case, so a compiler that checks enum switches can point out a new variant that lacks its prefix.
std::string display_text(ProcessingError::Variant variant, std::string detail) {
  switch (variant) {
    case ProcessingError::Variant::kInvalidFileGlobPattern:
      return "Invalid file glob pattern: " + detail;
    case ProcessingError::Variant::kIo:
      return "I/O error: " + detail;
    case ProcessingError::Variant::kInvalidFileType:
      return "Invalid file type: " + detail;
    case ProcessingError::Variant::kZip:
      return "Error while performing a ZIP file operation: " + detail;
    case ProcessingError::Variant::kPackFileProcessing:
      return "An error occurred while processing a pack file";
    case ProcessingError::Variant::kPackMeta:
      return "Pack metadata file error: " + detail;
    case ProcessingError::Variant::kProcessingRuntime:
      return "Could not start the processing threads: " + detail;
    case ProcessingError::Variant::kOutputIsPackFile:
      return "The output file would overwrite one of the pack's own files: " + detail;
    case ProcessingError::Variant::kOutputIsOptionsFile:
      return "The output file would overwrite the options file: " + detail;
  }
  // Reached only by a value that is none of the enumerators.
  return detail;
}

}  // namespace

// `text_` is made from the parameter, not from `variant_`, so the order of the two members does
// not matter.
ProcessingError::ProcessingError(Variant variant, std::string detail)
    : variant_(variant), text_(display_text(variant, std::move(detail))) {}

}  // namespace marrowkit
