#include "base/barrier.h"

#include <thread>

#include "platform/thread_primitives.h"

Barrier::Barrier(int threshold, std::chrono::microseconds spin)
    : threshold_(threshold), spin_(spin) {}

Barrier::~Barrier() = default;

void Barrier::wait() {
  // Read before arriving: the release this arrival waits for can only come
  // after its arrival is counted.
  const uint32_t arrived_in = release_.load(std::memory_order_acquire);
  if (count_.fetch_add(1, std::memory_order_acq_rel) < threshold_) {
    wait_for_release(arrived_in);
    return;
  }
  // The releasing arrival, or a late one before reset: count_ stays above the
  // threshold so later arrivals pass too. A late one advances release_ again,
  // which nobody waits for.
  release_.fetch_add(1, std::memory_order_seq_cst);
  if (sleepers_.load(std::memory_order_seq_cst) > 0)
    platform::wake_all_on_word(&release_);
}

void Barrier::reset() {
  count_.store(0, std::memory_order_release);
}

void Barrier::wait_for_release(uint32_t arrived_in) {
  if (spin_.count() > 0) {
    const auto deadline = std::chrono::steady_clock::now() + spin_;
    while (release_.load(std::memory_order_acquire) == arrived_in) {
      if (std::chrono::steady_clock::now() >= deadline)
        break;
      std::this_thread::yield();
    }
  }
  if (release_.load(std::memory_order_acquire) != arrived_in)
    return;
  sleepers_.fetch_add(1, std::memory_order_seq_cst);
  // The kernel sleeps only while the word still holds arrived_in, so a
  // release between this test and the sleep is never slept through.
  while (release_.load(std::memory_order_seq_cst) == arrived_in) {
    platform::wait_on_word(&release_, arrived_in);
  }
  sleepers_.fetch_sub(1, std::memory_order_relaxed);
}
