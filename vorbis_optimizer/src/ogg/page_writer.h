// OggPageWriter: packets into Ogg pages, per logical stream. A page holds
// at most 255 lacing values and is written as soon as it is full, also in
// the middle of a packet (which then continues on the next page);
// otherwise it is written when a packet asks for it. Each stream's first
// page carries the beginning-of-stream flag, its page sequence numbers
// count from 0, and the page on which the last packet ends carries the
// end-of-stream flag.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_PAGE_WRITER_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_PAGE_WRITER_H_

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace sablewren {

enum class PageEnd : std::uint8_t {
  // Leave the page open for the next packet.
  kNone,
  // Write the page after this packet.
  kPage,
  // Write the page after this packet, the stream's last.
  kStream,
};

class OggPageWriter {
 public:
  // Appends pages to `out`, which must outlive the writer.
  explicit OggPageWriter(std::vector<std::uint8_t>& out) : out_(out) {}

  // Appends `packet` to the open page of stream `serial`; a page on which
  // it ends carries `granule_position` unless a later packet ends there too
  // (a page on which no packet ends carries -1).
  void write_packet(std::uint32_t serial, std::span<const std::uint8_t> packet, std::int64_t granule_position,
                    PageEnd end);

 private:
  struct Stream {
    std::uint32_t sequence = 0;
    bool started = false;
    bool continued = false;
    std::int64_t granule_position = -1;
    std::vector<std::uint8_t> lacing;
    std::vector<std::uint8_t> body;
  };

  void write_page(std::uint32_t serial, Stream& stream, bool end_of_stream);

  std::vector<std::uint8_t>& out_;
  std::unordered_map<std::uint32_t, Stream> streams_;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_PAGE_WRITER_H_
