// Ferncrest: a lossless PNG optimizer for raw pixels.
//
// Build a RawImageInput from 8-bit RGBA or palette pixels, fill in
// OptimizationOptions, and call RawImageInput::optimize_to_png; the result
// is the bytes of a complete PNG file or a PngOptimizerError. Ferncrest
// tries colour-type, bit-depth, palette and alpha reductions, the PNG row
// filters and heuristics, and compresses with libdeflate or Zopfli,
// keeping what gives the smallest file.
//
// One optimization is deterministic and single-threaded; it shares no
// state with others, so callers may run one per thread. Log records go
// through the logging facade under the targets ferncrest,
// ferncrest::evaluate and ferncrest::headers.
#ifndef MARROWKIT_PNG_OPTIMIZER_FERNCREST_H_
#define MARROWKIT_PNG_OPTIMIZER_FERNCREST_H_

#include "png_optimizer/image_data.h"            // IWYU pragma: export
#include "png_optimizer/optimization_options.h"  // IWYU pragma: export
#include "png_optimizer/png_optimizer_error.h"   // IWYU pragma: export
#include "png_optimizer/raw_image_input.h"       // IWYU pragma: export

#endif  // MARROWKIT_PNG_OPTIMIZER_FERNCREST_H_
