#include "logging/log.h"

#include <atomic>

namespace marrowkit::logging {
namespace {

// Installed once and never freed: records may arrive from threads that
// outlive any owner during process exit.
std::atomic<Sink*> g_sink{nullptr};

}  // namespace

bool install_sink(std::unique_ptr<Sink> sink) {
  Sink* expected = nullptr;
  if (g_sink.compare_exchange_strong(expected, sink.get(), std::memory_order_acq_rel)) {
    sink.release();
    return true;
  }
  return false;
}

Sink* installed_sink() {
  return g_sink.load(std::memory_order_acquire);
}

}  // namespace marrowkit::logging
