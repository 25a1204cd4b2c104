/*
 * Reads the page structure straight from the bytes of an Ogg file and checks that pages are laid
 * out as the tests expect. raw_pages walks the file by the sizes in each page header;
 * check_page_layout groups those pages by stream serial number and returns the first deviation as
 * text, or an empty string. Checksums and capture patterns are not looked at.
 */
#include "vorbis_optimizer/tests/ogg_layout.h"

#include <map>

namespace sablewren::testing {

std::vector<RawPage> raw_pages(std::span<const std::uint8_t> file) {
  std::vector<RawPage> pages;
  std::size_t offset = 0;
  const auto le = [&](std::size_t at, int length) {
    std::uint64_t value = 0;
    for (int i = 0; i < length; ++i) value |= std::uint64_t{file[at + static_cast<std::size_t>(i)]} << (8 * i);
    return value;
  };
  // Each step trusts the sizes in the header, so the file has to consist of whole pages. Lacing
  // values 255 and 10 make a body of 265 bytes, and the next page starts 27 + 2 + 265 = 294 bytes
  // on.
  while (offset + 27 <= file.size()) {
    RawPage page;
    page.offset = offset;
    page.flags = file[offset + 5];
    page.granule_position = static_cast<std::int64_t>(le(offset + 6, 8));
    page.serial = static_cast<std::uint32_t>(le(offset + 14, 4));
    page.sequence = static_cast<std::uint32_t>(le(offset + 18, 4));
    const std::size_t segments = file[offset + 26];
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) {
      page.lacing.push_back(file[offset + 27 + i]);
      body += file[offset + 27 + i];
    }
    offset += 27 + segments + body;
    pages.push_back(std::move(page));
  }
  return pages;
}

std::string check_page_layout(std::span<const std::uint8_t> file) {
  std::map<std::uint32_t, std::vector<const RawPage*>> streams;
  const auto pages = raw_pages(file);
  // The map points into pages, which must not change from here on.
  for (const auto& page : pages) streams[page.serial].push_back(&page);
  for (const auto& [serial, stream] : streams) {
    const std::string where = "stream " + std::to_string(serial) + ": ";
    std::size_t packets_ended = 0;
    for (std::size_t i = 0; i < stream.size(); ++i) {
      const RawPage& page = *stream[i];
      const std::string at = where + "page " + std::to_string(i) + ": ";
      if (page.sequence != i) return at + "sequence number " + std::to_string(page.sequence);
      if (((page.flags & 2) != 0) != (i == 0)) return at + "beginning-of-stream flag";
      if (((page.flags & 4) != 0) != (i + 1 == stream.size())) return at + "end-of-stream flag";
      std::size_t ended = 0;
      // A value below 255 ends a packet; one of exactly 510 bytes is laced 255, 255, 0.
      for (const auto lacing : page.lacing) ended += lacing < 255 ? 1 : 0;
      const bool last = i + 1 == stream.size();
      if (i == 0 && (page.lacing.size() != 1 || ended != 1)) return at + "the identification header is not alone";
      const std::size_t before = packets_ended;
      packets_ended += ended;
      // Fewer than three packets ended before this page, so it still carries headers.
      if (before < 3) {
        if (i > 0 && packets_ended > 3) return at + "audio on a header page";
        // A page may end between the comment and setup headers only when its 255 lacing values are
        // used up.
        if (packets_ended < 3 && ended > 0 && page.lacing.size() < 255 && !last && i > 0) {
          return at + "the comment header's page ends before the setup header";
        }
        if (ended > 0 && page.granule_position != 0) return at + "header page granule position";
        continue;
      }
      // Audio pages must be filled to the maximum of 255 lacing values; only a stream's last page
      // may hold fewer.
      if (!last && page.lacing.size() != 255) return at + std::to_string(page.lacing.size()) + " lacing values";
    }
  }
  return "";
}

}  // namespace sablewren::testing
