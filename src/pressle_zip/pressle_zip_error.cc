#include "src/pressle_zip/pressle_zip_error.h"

namespace marrowkit {

// Copies both views, so the caller's strings need not outlive the error.
PressleZipError::PressleZipError(Variant variant, std::string_view prefix, std::string_view detail)
    : variant_(variant), detail_(detail), text_(std::string(prefix) + std::string(detail)) {}

PressleZipError PressleZipError::previous_zip_parse(std::string_view inner_text) {
  return {Variant::kPreviousZipParse, "Could not read the previous ZIP: ", inner_text};
}

PressleZipError PressleZipError::value_off_limits() {
  PressleZipError error(Variant::kValueOffLimits, "Tried to handle a value that is off limits: ",
                        "out of range integral type conversion attempted");
  // Appended to text_ only, so detail() stays free of the question.
  error.text_ += ". Is a file too big?";
  return error;
}

PressleZipError PressleZipError::file_too_big() {
  // With an empty detail, text() is the prefix alone, hence no trailing colon.
  return {Variant::kFileTooBig, "A file size exceeds the 4 GiB limit", ""};
}

PressleZipError PressleZipError::system_time_sanitization(std::string_view inner_text) {
  return {Variant::kSystemTimeSanitization, "ZIP file timestamp error: ", inner_text};
}

PressleZipError PressleZipError::no_such_previous_file(std::string_view path) {
  return {Variant::kNoSuchPreviousFile, "No such file in the previous ZIP: ", path};
}

PressleZipError PressleZipError::duplicate_path(std::string_view path) {
  return {Variant::kDuplicatePath, "Tried to add a file with the same path twice: ", path};
}

PressleZipError PressleZipError::duplicate_path(std::string_view path, std::string_view first_file,
                                                std::string_view second_file) {
  PressleZipError error = duplicate_path(path);
  error.text_ +=
      " (the pack files " + std::string(first_file) + " and " + std::string(second_file) + " both become this entry)";
  return error;
}

PressleZipError PressleZipError::io(const IoError& error) {
  return {Variant::kIo, "I/O error: ", error.text()};
}

PressleZipError PressleZipError::damaged_previous_file(std::string_view path) {
  return {Variant::kDamagedPreviousFile, "The entry is damaged in the previous ZIP: ", path};
}

PressleZipError PressleZipError::previous_zip_made_otherwise() {
  return {Variant::kPreviousZipNotReusable,
          "The previous ZIP file was made with other options or by another version of Marrowkit", ""};
}

PressleZipError PressleZipError::previous_zip_without_fingerprint() {
  return {Variant::kPreviousZipNotReusable,
          "The previous ZIP file was made by an earlier version of Marrowkit, which did not record the options it "
          "was made with",
          ""};
}

}  // namespace marrowkit
