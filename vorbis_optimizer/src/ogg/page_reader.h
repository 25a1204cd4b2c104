// OggPacketReader: the packets of an Ogg file in memory, each logical
// stream's packets reassembled across pages, in the order they complete.
//
// Every page is checked: capture pattern "OggS", stream structure version
// 0, CRC-32; a bad page is an error, never skipped. Before a page the
// reader looks for the capture pattern over at most 153600 bytes; fewer
// bytes than that after the last page, where the input ends, are ignored.
// A page cut short is an I/O error, and so is an input without any page.
// Page structure that loses data (a continued packet without its start,
// a started packet without its continuation, a page of a stream after its
// last page) violates a constraint.
#ifndef MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_PAGE_READER_H_
#define MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_PAGE_READER_H_

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace sablewren {

class OggReadError {
 public:
  enum class Kind : std::uint8_t {
    kNoCapturePattern,
    kNonZeroStreamStructureVersion,
    kChecksumMismatch,
    kIo,
    kConstraintViolated,
  };

  explicit OggReadError(Kind kind) : kind_(kind) {}
  Kind kind() const {
    return kind_;
  }
  // "No Ogg capture pattern found", "A non zero stream structure version
  // was passed", "CRC32 hash mismatch", "I/O error", "Constraint violated".
  std::string text() const;
  // The kind's name: "NoCapturePattern", ...
  std::string debug_text() const;
  friend bool operator==(const OggReadError&, const OggReadError&) = default;

 private:
  Kind kind_;
};

struct OggPacket {
  // Valid until the next call of next() or rewind().
  std::span<const std::uint8_t> data;
  std::uint32_t serial = 0;
  // The granule position of the page on which the packet ends.
  std::int64_t granule_position = 0;
  // The first packet that ends on its page.
  bool first_on_page = false;
  // The first packet of a stream whose beginning-of-stream page was read.
  bool first_of_stream = false;
  // The last packet that ends on its page.
  bool last_on_page = false;
  // The last packet that ends on a page with the end-of-stream flag.
  bool last_of_stream = false;
};

class OggPacketReader {
 public:
  // Reads `input`, which must outlive the reader.
  explicit OggPacketReader(std::span<const std::uint8_t> input) : input_(input) {}

  // The next packet, or nothing at the clean end of the input.
  std::expected<std::optional<OggPacket>, OggReadError> next();

  // Back to the start of the input, as if new.
  void rewind();

 private:
  struct StreamState {
    std::vector<std::uint8_t> pending;
    bool has_pending = false;
    bool first_pending = false;
    bool ended = false;
  };
  struct PagePacket {
    std::size_t offset;  // In input_, of the part on this page.
    std::size_t length;
    bool continued;  // Starts on an earlier page.
  };

  // Reads the next page and gathers its completed packets; false at the
  // clean end of the input.
  std::expected<bool, OggReadError> read_page();

  std::span<const std::uint8_t> input_;
  std::size_t position_ = 0;
  std::size_t pages_ = 0;
  std::unordered_map<std::uint32_t, StreamState> streams_;
  // The page being handed out.
  std::uint32_t serial_ = 0;
  std::int64_t granule_ = 0;
  bool end_of_stream_ = false;
  bool first_of_stream_ = false;
  std::vector<PagePacket> packets_;
  std::size_t next_packet_ = 0;
  // The bytes of a packet that began on an earlier page.
  std::vector<std::uint8_t> assembled_;
};

}  // namespace sablewren

#endif  // MARROWKIT_VORBIS_OPTIMIZER_SRC_OGG_PAGE_READER_H_
