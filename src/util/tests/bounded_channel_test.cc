/*
 * Checks a bounded channel for order, its limit, closing, a dropped receiver and a timed receive.
 */
#include "src/util/bounded_channel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace marrowkit {
namespace {

using Channel = BoundedChannel<int>;

TEST(BoundedChannel, SendersWaitForRoomAndReceiverDrainsBeforeClosed) {
  auto [sender, receiver] = Channel::make(2);
  std::thread producer([s = std::move(sender)]() mutable {
    for (int i = 0; i < 100; ++i) s.send(i);
  });
  for (int i = 0; i < 100; ++i) {
    EXPECT_LE(receiver.queued(), 2u);
    auto got = receiver.receive();
    ASSERT_TRUE(std::holds_alternative<int>(got));
    EXPECT_EQ(std::get<int>(got), i);
  }
  // The sender lives in the thread's lambda and is gone once the thread has ended, so the receive
  // below must report closure instead of waiting.
  producer.join();
  EXPECT_TRUE(std::holds_alternative<Channel::Closed>(receiver.receive()));
}

TEST(BoundedChannel, SendAfterReceiverIsGoneReturnsAtOnce) {
  auto [sender, receiver] = Channel::make(1);
  // Fills the only slot, so the next send finds no room.
  sender.send(1);
  { auto dropped = std::move(receiver); }
  sender.send(2);  // would wait forever if the drop were not noticed
  sender.send(3);
}

TEST(BoundedChannel, ReceiveUntilTimesOut) {
  // The sender stays alive and sends nothing, so the deadline has to end the wait, not a closed
  // channel.
  auto [sender, receiver] = Channel::make(1);
  auto got = receiver.receive_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(10));
  EXPECT_TRUE(std::holds_alternative<Channel::TimedOut>(got));
}

}  // namespace
}  // namespace marrowkit
