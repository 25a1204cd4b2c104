// The processing library's entry point: run one pack through the driver
// into the output ZIP.
#ifndef MARROWKIT_SRC_LIB_H_
#define MARROWKIT_SRC_LIB_H_

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "src/options/global_options.h"
#include "src/status_notification.h"

namespace marrowkit {

// The error of a run; text() is its whole display form.
class ProcessingError {
 public:
  enum class Variant {
    kInvalidFileGlobPattern,
    kIo,
    kInvalidFileType,
    kZip,
    kPackFileProcessing,
    kPackMeta,
  };

  // `detail` is the wrapped error's text (or the fixed sentence); ignored
  // for kPackFileProcessing.
  ProcessingError(Variant variant, std::string detail);

  Variant variant() const { return variant_; }
  const std::string& text() const { return text_; }

 private:
  Variant variant_;
  std::string text_;
};

// Processes the pack that `options` describe. Blocks the calling thread
// until the run is over. Without a sender nothing is reported; the run is
// otherwise the same.
std::expected<void, ProcessingError> run(PressleOptions options, std::optional<StatusSender> status_sender);

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_LIB_H_
