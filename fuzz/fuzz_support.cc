/*
 * Supports fuzz targets with a fatal property check, a reader that splits its input and a
 * temporary directory. The directory's creation itself goes through check(), so a failure there
 * aborts the run too.
 */
#include "fuzz/fuzz_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace marrowkit::fuzz {

const std::filesystem::path& scratch_directory() {
  // Never destroyed: the removal at exit still needs it.
  static const std::filesystem::path* const directory = [] {
    // mkdtemp overwrites the X's in place, so the template must be a writable string.
    std::string name = (std::filesystem::temp_directory_path() / "marrowkit-fuzz-XXXXXX").string();
    check(::mkdtemp(name.data()) != nullptr, "a scratch directory can be made");
    const auto* made = new std::filesystem::path(name);
    // An abort from check() skips exit handlers and leaves the directory behind.
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_directory(), ignored);
    });
    return made;
  }();
  return *directory;
}

void check(bool holds, std::string_view property) {
  if (holds) return;
  std::fprintf(stderr, "Property broken: %.*s\n", static_cast<int>(property.size()), property.data());
  std::abort();
}

std::expected<std::size_t, IoError> PiecewiseByteReader::read(std::span<std::uint8_t> out) {
  std::size_t n = std::min(out.size(), bytes_.size() - position_);
  if (!piece_sizes_.empty()) {
    // With 10 bytes, pieces {3, 0} and room for 8, successive reads return 3, 7 and then 0 at the
    // end.
    const std::uint8_t piece = piece_sizes_[reads_++ % piece_sizes_.size()];
    if (piece != 0) n = std::min<std::size_t>(n, piece);
  }
  // An empty span may hold a null pointer, which memcpy must not be given.
  if (n > 0) std::memcpy(out.data(), bytes_.data() + position_, n);
  position_ += n;
  return n;
}

}  // namespace marrowkit::fuzz
