#ifndef APP_WEB_SNAPSHOT_HUB_H_
#define APP_WEB_SNAPSHOT_HUB_H_

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace web {

// The latest application snapshot and a way for every event stream to wait
// for the next one. The application's loop publishes; each open page's
// stream thread waits. Any thread may call any method.
class SnapshotHub {
 public:
  struct Snapshot {
    uint64_t version;
    std::string text;
  };

  void publish(std::string text);
  // The latest snapshot newer than `version` (0: any), waiting up to
  // `timeout_seconds` for one; std::nullopt on timeout or once closed.
  std::optional<Snapshot> wait_newer(uint64_t version, double timeout_seconds);
  // Wakes every waiter for good (the server is stopping).
  void close();
  bool closed() const;

 private:
  mutable std::mutex lock_;
  std::condition_variable changed_;
  uint64_t version_ = 0;  // Guarded by lock_.
  std::string text_;      // Guarded by lock_.
  bool closed_ = false;   // Guarded by lock_.
};

}  // namespace web

#endif  // APP_WEB_SNAPSHOT_HUB_H_
