/*
 * Turns filter strategies and compressor choices into short display names.
 */
#include "png_optimizer/optimization_options.h"

#include <array>

namespace ferncrest {

std::string_view display_text(FilterStrategy filter) {
  // Indexed by the enum's numeric value, so the order must follow FilterStrategy; at() throws for
  // a value above 9.
  static constexpr std::array<std::string_view, 10> kNames = {"None",   "Sub",     "Up",      "Average", "Paeth",
                                                              "MinSum", "Entropy", "Bigrams", "BigEnt",  "Brute"};
  return kNames.at(static_cast<std::size_t>(filter));
}

std::string display_text(DeflaterChoice choice) {
  // The Zopfli iteration count is left out of the text.
  return choice.kind == DeflaterChoice::Kind::kZopfli ? std::string("zopfli") : std::to_string(choice.value);
}

}  // namespace ferncrest
