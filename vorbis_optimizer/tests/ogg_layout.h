// The page layout of the remuxer's output, checked on the raw pages: per
// stream, the identification header alone on a first page with the
// beginning-of-stream flag; the comment and setup headers on the next
// (more pages only when they need over 255 lacing values), both ending on
// the page that is written after the setup header; audio pages of 255
// lacing values but the last, which carries the end-of-stream flag; header
// pages at granule position 0, page sequence numbers 0, 1, 2, ...
#ifndef MARROWKIT_VORBIS_OPTIMIZER_TESTS_OGG_LAYOUT_H_
#define MARROWKIT_VORBIS_OPTIMIZER_TESTS_OGG_LAYOUT_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sablewren::testing {

struct RawPage {
  std::uint8_t flags = 0;
  std::int64_t granule_position = 0;
  std::uint32_t serial = 0;
  std::uint32_t sequence = 0;
  std::vector<std::uint8_t> lacing;
  // Offset of the page in the file.
  std::size_t offset = 0;
};

// Every page of a file that holds whole, valid pages back to back.
std::vector<RawPage> raw_pages(std::span<const std::uint8_t> file);

// What is wrong with the layout, or "" when nothing is.
std::string check_page_layout(std::span<const std::uint8_t> file);

}  // namespace sablewren::testing

#endif  // MARROWKIT_VORBIS_OPTIMIZER_TESTS_OGG_LAYOUT_H_
