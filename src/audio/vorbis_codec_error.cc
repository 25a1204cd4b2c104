/*
 * Turns a VorbisCodecError into text in two forms, a sentence for messages and a compact form for
 * debugging. Both visit the stored variant with one lambda per alternative, so a newly added
 * alternative does not compile until both handle it. Only the message form translates the numeric
 * code, through vorbis_code_text; the debug form keeps the raw number.
 */
#include "src/audio/vorbis_codec_error.h"

#include <string>

#include "src/util/overloaded.h"

namespace marrowkit::audio {

// Positive codes reach the default case too: the encoder's set-up passes on a 1 from
// vorbis_analysis_init, which reads "Other: 1".
std::string vorbis_code_text(int code) {
  switch (code) {
    case -1:
      return "OV_FALSE";
    case -2:
      return "OV_EOF: stream at end of file";
    case -3:
      return "OV_HOLE: stream data interruption. Try repairing the stream";
    case -128:
      return "OV_EREAD: I/O error";
    case -129:
      return "OV_EFAULT: internal error";
    case -130:
      return "OV_EIMPL: not implemented. Maybe try other parameters?";
    case -131:
      return "OV_EINVAL: invalid parameter";
    case -132:
      return "OV_ENOTVORBIS: not Vorbis data";
    case -133:
      return "OV_EBADHEADER: invalid Vorbis stream header";
    case -134:
      return "OV_EVERSION: Vorbis version mismatch";
    case -135:
      return "OV_ENOTAUDIO: not audio data";
    case -136:
      return "OV_EBADPACKET: invalid packet";
    case -137:
      return "OV_EBADLINK: invalid stream";
    case -138:
      return "OV_ENOSEEK: not seekable";
    default:
      return "Other: " + std::to_string(code);
  }
}

std::string VorbisCodecError::text() const {
  return std::visit(
      Overloaded{
          [](const Library& e) {
            return "Library error: " + std::string(e.library) + " error calling " + std::string(e.function) + ": " +
                   vorbis_code_text(e.code);
          },
          [](const ChainedStream&) {
            // The explicit std::string keeps the lambdas' return types equal, as std::visit
            // requires; a bare literal would return a const char*.
            return std::string(
                "Chained Ogg Vorbis streams are not supported. Please combine them into a single "
                "logical stream");
          },
          [](const OutOfRange&) {
            return std::string("Integer outside of expected range: out of range integral type conversion attempted");
          },
      },
      value_);
}

std::string VorbisCodecError::debug_text() const {
  return std::visit(Overloaded{
                        [](const Library& e) {
                          // A failed stream set-up reads "Library(libogg, ogg_stream_init, -1)".
                          return "Library(" + std::string(e.library) + ", " + std::string(e.function) + ", " +
                                 std::to_string(e.code) + ")";
                        },
                        [](const ChainedStream&) { return std::string("ChainedStream"); },
                        [](const OutOfRange&) { return std::string("OutOfRange"); },
                    },
                    value_);
}

}  // namespace marrowkit::audio
