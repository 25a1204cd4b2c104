/*
 * Drives WholeFileStream through EchoStream, which turns each hook's call into a chunk with its
 * own status, so the status shows which path next() took. WatchedReader records its lifetime in a
 * bool owned by the test loop, and the stream samples that same bool inside its hooks. The bool
 * therefore has to outlive both the reader and the stream.
 */
#include "src/pack_file/whole_file_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/pack_file_streams.h"

namespace marrowkit {
namespace {

using testing::eio_text;
using testing::PieceByteReader;
using testing::text_of;

// A reader whose destruction is seen, so that the tests can tell when the
// stream lets go of it.
class WatchedReader final : public ByteReader {
 public:
  WatchedReader(std::unique_ptr<ByteReader> reader, bool& alive) : reader_(std::move(reader)), alive_(alive) {
    alive_ = true;
  }
  ~WatchedReader() override {
    alive_ = false;
  }
  std::expected<std::size_t, IoError> read(std::span<std::uint8_t> out) override {
    return reader_->read(out);
  }

 private:
  std::unique_ptr<ByteReader> reader_;
  bool& alive_;
};

// Builds both the expected and the actual status, so the two cannot differ in the prefix.
std::string failed(const std::string& error) {
  std::string status = "failed: ";
  status.append(error);
  return status;
}

// Gives the content back as its chunk, "failed: " and the error's text for a
// failed read, and "refused" before reading when told to.
class EchoStream final : public WholeFileStream {
 public:
  EchoStream(std::unique_ptr<ByteReader> reader, std::uint64_t size_hint, bool refuse, const bool& reader_alive)
      : WholeFileStream(std::move(reader), size_hint), refuse_(refuse), reader_alive_(reader_alive) {}

  // Stays false when the stream refuses, because neither sampling hook runs then.
  bool reader_alive_while_processing = false;

 private:
  std::optional<PackFileItem> before_reading() override {
    if (!refuse_) return std::nullopt;
    return PackFileChunk{"refused", SharedBytes()};
  }
  PackFileItem process(std::vector<std::uint8_t> content) override {
    reader_alive_while_processing = reader_alive_;
    return PackFileChunk{"read", SharedBytes(std::move(content))};
  }
  PackFileItem read_error(IoError error) override {
    reader_alive_while_processing = reader_alive_;
    return PackFileChunk{failed(error.text()), SharedBytes()};
  }

  bool refuse_;
  // A reference, since a copy would keep the value true that the flag has when the stream is
  // built.
  const bool& reader_alive_;
};

struct Case {
  const char* name;
  std::uint64_t size_hint;
  bool fail_at_end;
  bool refuse;
  std::string expected_status;
  std::string expected_data;
};

TEST(WholeFileStream, GivesOneItemOfTheWholeFileAndLetsGoOfTheReaderFirst) {
  // The length is no multiple of the 4096 given to PieceByteReader (4 * 4096 = 16384, leaving
  // 3616). The largest hint, 80000, stays far below kMaximumReservation, so no case reaches that
  // cap.
  const std::string content(20000, 'x');
  const std::vector<Case> cases = {
      {"hint right", content.size(), false, false, "read", content},
      {"hint too small", 3, false, false, "read", content},
      {"hint zero", 0, false, false, "read", content},
      {"hint too large", 4 * content.size(), false, false, "read", content},
      {"read fails", content.size(), true, false, failed(eio_text()), ""},
      {"refused before reading", content.size(), false, true, "refused", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool reader_alive = false;
    auto reader =
        std::make_unique<WatchedReader>(std::make_unique<PieceByteReader>(content, 4096, c.fail_at_end), reader_alive);
    EchoStream stream(std::move(reader), c.size_hint, c.refuse, reader_alive);
    std::optional<PackFileItem> item = stream.next();
    ASSERT_TRUE(item.has_value());
    const auto& chunk = std::get<PackFileChunk>(*item);
    EXPECT_EQ(chunk.status, c.expected_status);
    EXPECT_EQ(text_of(chunk.data), c.expected_data);
    EXPECT_FALSE(stream.reader_alive_while_processing);
    // Covers the refused case too: next() has moved the reader into a local variable, which is
    // destroyed on return.
    EXPECT_FALSE(reader_alive);
    EXPECT_FALSE(stream.next().has_value());
  }
}

}  // namespace
}  // namespace marrowkit
