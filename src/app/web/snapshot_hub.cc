/*
 * Keeps the latest snapshot text under a counter that each publish raises and wakes waiters on, so
 * a stream waiting with the last version it sent gets only newer text, or nothing once closed.
 */
#include "app/web/snapshot_hub.h"

#include <chrono>

namespace web {

void SnapshotHub::publish(std::string text) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The first publish makes version 1, so a waiter passing 0 gets it.
    ++version_;
    text_ = std::move(text);
  }
  changed_.notify_all();
}

std::optional<SnapshotHub::Snapshot> SnapshotHub::wait_newer(uint64_t version,
                                                             double timeout_seconds) {
  std::unique_lock<std::mutex> hold(lock_);
  const bool ready = changed_.wait_for(hold, std::chrono::duration<double>(timeout_seconds),
                                       [&] { return closed_ || version_ > version; });
  // Once closed, nothing is returned even when a newer snapshot is waiting.
  if (!ready || closed_)
    return std::nullopt;
  return Snapshot{version_, text_};
}

void SnapshotHub::close() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    closed_ = true;
  }
  changed_.notify_all();
}

bool SnapshotHub::closed() const {
  std::lock_guard<std::mutex> hold(lock_);
  return closed_;
}

}  // namespace web
