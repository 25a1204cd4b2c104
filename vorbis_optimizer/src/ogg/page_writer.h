// OggPageWriter: packets into Ogg pages, per logical stream. A page holds
// at most 255 lacing values and is written as soon as it is full, also in
// the middle of a packet (which then continues on the next page);
// otherwise it is written when a packet asks for it. Each stream's first
// page carries the beginning-of-stream flag, its page sequence numbers
// count from 0, and the page on which the last packet ends carries the
// end-of-stream flag.
//
// A packet's bytes are copied once, into the output: the open page of the
// stream written last is built at the end of the output, with room for a
// full segment table, and closed up when it is written. An open page of
// another stream is set aside until its stream is written again.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_PAGE_WRITER_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_PAGE_WRITER_H_

#include <cstddef>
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
  // Appends pages to `out`, which must outlive the writer and which
  // nothing else may change while the writer lives (an open page lies at
  // its end).
  explicit OggPageWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  // Pages still open were never written: they leave the output.
  ~OggPageWriter();
  OggPageWriter(const OggPageWriter&) = delete;
  OggPageWriter& operator=(const OggPageWriter&) = delete;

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
    // Lacing values of the open page; none when no page is open.
    std::size_t segments = 0;
    // The open page while another stream's page is at the end of the
    // output.
    std::vector<std::uint8_t> set_aside;
  };

  // Puts the open page of `stream` (a new one when it has none) at the end
  // of the output.
  void open_page(Stream& stream);
  void write_page(std::uint32_t serial, Stream& stream, bool end_of_stream);

  std::vector<std::uint8_t>& out_;
  std::unordered_map<std::uint32_t, Stream> streams_;
  // The stream whose open page is at the end of the output, from
  // `page_start_` on.
  Stream* tail_ = nullptr;
  std::size_t page_start_ = 0;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_PAGE_WRITER_H_
