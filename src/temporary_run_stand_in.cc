// Temporary: stands in for the pack processing driver until it is built.
// It processes nothing and says so; it never reports success.
#include "src/lib.h"

namespace marrowkit {

std::expected<void, ProcessingError> run(PressleOptions, std::optional<StatusSender>) {
  return std::unexpected(ProcessingError(ProcessingError::Variant::kIo,
                                         "the pack processing driver is not built yet"));
}

}  // namespace marrowkit
