/*
 * Renders a remux failure as a message for people or as a debug form that names the kind, visiting
 * the stored variant and building on the inner error's text where there is one.
 */
#include "vorbis_optimizer/src/remuxer/remux_error.h"

#include "src/util/overloaded.h"

namespace sablewren {

std::string RemuxError::text() const {
  // All branches of a visit must return the same type, so those that return a bare literal declare
  // std::string. A new kind of error without a branch here does not compile.
  return std::visit(marrowkit::Overloaded{
                        [](const OggError& e) { return "Ogg read error: " + e.error.text(); },
                        [](const OptimizerError& e) { return "Vorbis optimization error: " + e.error.text(); },
                        [](const UnsupportedStreamMultiplexing&) -> std::string {
                          return "Remuxing Ogg bitstreams with grouped logical bitstreams is not supported";
                        },
                        [](const NoVorbisStreamFound&) -> std::string {
                          return "No Vorbis bitstream found. Is this Ogg Vorbis data?";
                        },
                        [](const IoError& e) { return "I/O error: " + e.error.text(); },
                    },
                    value_);
}

std::string RemuxError::debug_text() const {
  // The I/O branch quotes the inner error's plain text, whereas the other two wrapped errors use
  // their debug text.
  return std::visit(
      marrowkit::Overloaded{
          [](const OggError& e) { return "OggError(" + e.error.debug_text() + ")"; },
          [](const OptimizerError& e) { return "OptimizerError(" + e.error.debug_text() + ")"; },
          [](const UnsupportedStreamMultiplexing&) -> std::string { return "UnsupportedStreamMultiplexing"; },
          [](const NoVorbisStreamFound&) -> std::string { return "NoVorbisStreamFound"; },
          [](const IoError& e) { return "IoError(\"" + e.error.text() + "\")"; },
      },
      value_);
}

}  // namespace sablewren
