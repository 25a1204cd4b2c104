#include "src/audio/vorbis_setup_scan.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "src/audio/vorbis_codebook_cost.h"

namespace marrowkit::audio {
namespace {

constexpr std::size_t kChunkBytes = 64 * 1024;

bool is_header(const ogg_packet& packet, std::uint8_t type) {
  constexpr std::array<std::uint8_t, 6> kVorbis = {'v', 'o', 'r', 'b', 'i', 's'};
  return packet.bytes >= 7 && packet.packet[0] == type &&
         std::memcmp(packet.packet + 1, kVorbis.data(), kVorbis.size()) == 0;
}

// The file's pages as vorbisfile finds them: handed to libogg's sync layer
// a piece at a time, bytes that do not make a page with a right checksum
// skipped.
class PageSource {
 public:
  explicit PageSource(std::span<const std::uint8_t> file) : file_(file) {
    ogg_sync_init(&sync_);
  }
  PageSource(const PageSource&) = delete;
  PageSource& operator=(const PageSource&) = delete;
  ~PageSource() {
    ogg_sync_clear(&sync_);
  }

  // The next whole page; false at the end of the file.
  bool next(ogg_page& page) {
    for (;;) {
      const long found = ogg_sync_pageseek(&sync_, &page);
      if (found > 0) return true;
      if (found < 0) continue;  // skipped bytes
      if (read_ == file_.size()) return false;
      const std::size_t bytes = std::min(kChunkBytes, file_.size() - read_);
      char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(bytes));
      if (buffer == nullptr) return false;
      std::memcpy(buffer, file_.data() + read_, bytes);
      ogg_sync_wrote(&sync_, static_cast<long>(bytes));
      read_ += bytes;
    }
  }

 private:
  std::span<const std::uint8_t> file_;
  std::size_t read_ = 0;
  ogg_sync_state sync_;
};

class SetupScan {
 public:
  explicit SetupScan(std::span<const std::uint8_t> file) : pages_(file) {
    ogg_stream_init(&stream_, 0);
  }
  SetupScan(const SetupScan&) = delete;
  SetupScan& operator=(const SetupScan&) = delete;
  ~SetupScan() {
    ogg_stream_clear(&stream_);
  }

  VorbisDecodingCost run() {
    ogg_page page;
    // The first page must begin the first link.
    if (!pages_.next(page) || !read_link(page)) return cost();
    while (pages_.next(page)) {
      // Pages of other streams that begin nothing are skipped, as are the
      // current stream's audio pages.
      if (ogg_page_serialno(&page) == stream_.serialno || ogg_page_bos(&page) == 0) continue;
      if (!read_link(page)) return cost();
    }
    read_whole_ = true;
    return cost();
  }

 private:
  VorbisDecodingCost cost() const {
    VorbisDecodingCost cost{.heap_bytes = heap_bytes_, .read_whole = read_whole_};
    if (read_whole_) cost.stack_bytes = kVorbisDecodingStackBase + kVorbisStackBytesPerEntry * largest_entries_;
    return cost;
  }

  // vorbisfile's header fetching from `page`: the first stream of this
  // group of stream-beginning pages whose first packet is a Vorbis
  // identification header, then that stream's next two packets. Other
  // streams' pages are skipped, and so is one page beginning a stream
  // amid the headers; a second one ends the link.
  bool read_link(ogg_page& page) {
    bool found = false;
    while (ogg_page_bos(&page) != 0) {
      if (!found) {
        ogg_stream_reset_serialno(&stream_, ogg_page_serialno(&page));
        ogg_stream_pagein(&stream_, &page);
        ogg_packet packet;
        found = ogg_stream_packetout(&stream_, &packet) > 0 && packet.b_o_s != 0 && is_header(packet, 1);
      }
      if (!pages_.next(page)) return false;
      if (found && ogg_page_serialno(&page) == stream_.serialno) {
        ogg_stream_pagein(&stream_, &page);
        break;
      }
    }
    if (!found) return false;

    int headers = 0;
    bool began_other = false;
    while (headers < 2) {
      ogg_packet packet;
      const int out = ogg_stream_packetout(&stream_, &packet);
      if (out < 0) return false;  // a hole
      if (out > 0) {
        if (headers == 0 && !is_header(packet, 3)) return false;
        if (headers == 1 && !read_setup(packet)) return false;
        ++headers;
        continue;
      }
      if (!pages_.next(page)) return false;
      if (ogg_page_serialno(&page) == stream_.serialno) {
        ogg_stream_pagein(&stream_, &page);
      } else if (ogg_page_bos(&page) != 0) {
        if (began_other) return false;
        began_other = true;
      }
    }
    return true;
  }

  bool read_setup(const ogg_packet& packet) {
    const VorbisCodebooks codebooks =
        read_vorbis_codebooks(std::span(packet.packet, static_cast<std::size_t>(packet.bytes)));
    heap_bytes_ = std::max(heap_bytes_, codebooks.heap_bytes);
    if (!codebooks.accepted) return false;
    largest_entries_ = std::max<std::size_t>(largest_entries_, codebooks.largest_used_entries);
    return true;
  }

  PageSource pages_;
  ogg_stream_state stream_;
  std::uint64_t heap_bytes_ = 0;
  std::size_t largest_entries_ = 0;
  bool read_whole_ = false;
};

}  // namespace

VorbisDecodingCost vorbis_decoding_cost(std::span<const std::uint8_t> file) {
  return SetupScan(file).run();
}

}  // namespace marrowkit::audio
