// A bounded multi-producer, single-consumer queue.
//
// Senders are copyable handles; the channel is closed once the last sender
// is gone, and the receiver then drains what is queued and sees the end.
// send() waits while `capacity` items are queued; once the receiver is gone
// a send is dropped silently and returns at once.
#ifndef MARROWKIT_SRC_UTIL_BOUNDED_CHANNEL_H_
#define MARROWKIT_SRC_UTIL_BOUNDED_CHANNEL_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace marrowkit {

template <typename T>
class BoundedChannel {
  struct State {
    explicit State(std::size_t bound) : capacity(bound) {}
    std::mutex mutex;
    std::condition_variable room;   // signalled when an item leaves or the receiver goes
    std::condition_variable items;  // signalled when an item arrives or the last sender goes
    std::deque<T> queue;
    const std::size_t capacity;
    std::size_t senders = 0;
    bool receiver_alive = true;
  };

 public:
  class Sender {
   public:
    Sender(const Sender& other) : state_(other.state_) {
      attach();
    }
    Sender(Sender&& other) noexcept : state_(std::move(other.state_)) {}
    Sender& operator=(Sender other) noexcept {
      std::swap(state_, other.state_);
      return *this;
    }
    ~Sender() {
      detach();
    }

    // Queues `item`, waiting for room. Dropped when the receiver is gone.
    void send(T item) {
      std::unique_lock lock(state_->mutex);
      state_->room.wait(lock, [&] { return !state_->receiver_alive || state_->queue.size() < state_->capacity; });
      if (!state_->receiver_alive) return;
      state_->queue.push_back(std::move(item));
      lock.unlock();
      state_->items.notify_one();
    }

   private:
    friend class BoundedChannel;
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {
      attach();
    }
    void attach() {
      std::lock_guard lock(state_->mutex);
      ++state_->senders;
    }
    void detach() {
      if (!state_) return;
      std::unique_lock lock(state_->mutex);
      if (--state_->senders == 0) {
        lock.unlock();
        state_->items.notify_all();
      }
    }
    std::shared_ptr<State> state_;
  };

  struct Closed {};
  struct TimedOut {};
  using Received = std::variant<T, TimedOut, Closed>;

  class Receiver {
   public:
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    ~Receiver() {
      if (!state_) return;
      {
        std::lock_guard lock(state_->mutex);
        state_->receiver_alive = false;
        state_->queue.clear();
      }
      state_->room.notify_all();
    }

    // The next item; Closed once every sender is gone and nothing is queued.
    Received receive() {
      return receive_until(std::nullopt);
    }

    // As receive(), or TimedOut when nothing arrived by `deadline`.
    Received receive_until(std::optional<std::chrono::steady_clock::time_point> deadline) {
      std::unique_lock lock(state_->mutex);
      auto ready = [&] { return !state_->queue.empty() || state_->senders == 0; };
      if (deadline) {
        if (!state_->items.wait_until(lock, *deadline, ready)) return TimedOut{};
      } else {
        state_->items.wait(lock, ready);
      }
      if (state_->queue.empty()) return Closed{};
      T item = std::move(state_->queue.front());
      state_->queue.pop_front();
      lock.unlock();
      state_->room.notify_one();
      return item;
    }

    // Items queued right now.
    std::size_t queued() const {
      std::lock_guard lock(state_->mutex);
      return state_->queue.size();
    }

   private:
    friend class BoundedChannel;
    explicit Receiver(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
  };

  // A new channel's two ends.
  static std::pair<Sender, Receiver> make(std::size_t capacity) {
    auto state = std::make_shared<State>(capacity);
    return {Sender(state), Receiver(state)};
  }
};

}  // namespace marrowkit

#endif  // MARROWKIT_SRC_UTIL_BOUNDED_CHANNEL_H_
