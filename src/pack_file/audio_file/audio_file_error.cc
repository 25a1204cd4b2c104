#include "src/pack_file/audio_file/audio_file_error.h"

#include "src/util/overloaded.h"

namespace marrowkit {
namespace {

// Whole mebibytes, rounded up or down.
std::string mebibytes(std::uint64_t bytes, bool round_up) {
  constexpr std::uint64_t kMebibyte = std::uint64_t{1} << 20;
  const std::uint64_t whole = bytes / kMebibyte + (round_up && bytes % kMebibyte != 0 ? 1 : 0);
  return std::to_string(whole);
}

}  // namespace

std::string AudioFileError::text() const {
  return std::visit(Overloaded{
                        [](const SignalError& e) { return e.error.text(); },
                        [](const SablewrenError& e) { return e.error.text(); },
                        [](const Io& e) { return "I/O error: " + e.error.text(); },
                        [](const TooBigForMemory& e) {
                          // The estimate rounded up and the budget down: the first stays the
                          // larger.
                          return "Processing this sound file of " + std::to_string(e.file_size) +
                                 " bytes would take about " + mebibytes(e.estimate, true) +
                                 " MiB of memory, more than the " + mebibytes(e.budget, false) +
                                 " MiB that sounds may take. Please shorten it or split it into several files";
                        },
                        [](const NoDecodingThread& e) {
                          return "The system could not start a thread with the " + mebibytes(e.stack_bytes, true) +
                                 " MiB of stack that decoding this sound file takes";
                        },
                    },
                    value_);
}

std::string AudioFileError::debug_text() const {
  return std::visit(Overloaded{
                        [](const SignalError& e) { return e.error.debug_text(); },
                        [](const SablewrenError& e) { return e.error.debug_text(); },
                        [](const Io& e) { return "Io(" + e.error.text() + ")"; },
                        [](const TooBigForMemory& e) {
                          return "TooBigForMemory { file_size: " + std::to_string(e.file_size) +
                                 ", estimate: " + std::to_string(e.estimate) + ", budget: " + std::to_string(e.budget) +
                                 " }";
                        },
                        [](const NoDecodingThread& e) {
                          return "NoDecodingThread { stack_bytes: " + std::to_string(e.stack_bytes) + " }";
                        },
                    },
                    value_);
}

}  // namespace marrowkit
