// The log targets of Ferncrest. Records go through the program's logging
// facade; their messages are built only when a sink lets them through.
#ifndef MARROWKIT_PNG_OPTIMIZER_SRC_LOG_TARGETS_H_
#define MARROWKIT_PNG_OPTIMIZER_SRC_LOG_TARGETS_H_

#include <string_view>

#include "logging/log.h"

namespace ferncrest {

using marrowkit::logging::Level;
using marrowkit::logging::log;

// The optimization as a whole: reductions, filter trials, results,
// chunk handling and the deadline.
inline constexpr std::string_view kFerncrestTarget = "ferncrest";
// One line per candidate image and filter of the evaluator.
inline constexpr std::string_view kEvaluateTarget = "ferncrest::evaluate";
// Auxiliary chunks that could not be read.
inline constexpr std::string_view kHeadersTarget = "ferncrest::headers";

}  // namespace ferncrest

#endif  // MARROWKIT_PNG_OPTIMIZER_SRC_LOG_TARGETS_H_
