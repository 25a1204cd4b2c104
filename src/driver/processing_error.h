// ProcessingError: the error of a run. Every failure that ends a run is
// one of its variants; text() is the whole display form, the wrapped
// error's text after the variant's prefix.
#ifndef MARROWKIT_SRC_DRIVER_PROCESSING_ERROR_H_
#define MARROWKIT_SRC_DRIVER_PROCESSING_ERROR_H_

#include <string>

namespace marrowkit {

class ProcessingError {
 public:
  enum class Variant {
    kInvalidFileGlobPattern,
    kIo,
    kInvalidFileType,
    kZip,
    kPackFileProcessing,
    kPackMeta,
    // The worker threads that `threads` asks for could not be started.
    kProcessingRuntime,
    // The output file is one of the pack's own files.
    kOutputIsPackFile,
    // The output file is the file the options were read from.
    kOutputIsOptionsFile,
  };

  // `detail` is the wrapped error's text (or the fixed sentence); ignored
  // for kPackFileProcessing.
  ProcessingError(Variant variant, std::string detail);

  Variant variant() const {
    return variant_;
  }
  const std::string& text() const {
    return text_;
  }

 private:
  Variant variant_;
  std::string text_;
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_DRIVER_PROCESSING_ERROR_H_
