#ifndef PLATFORM_CONNECTION_GATE_H_
#define PLATFORM_CONNECTION_GATE_H_

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

class ConnectionGate;

// An accepted connection whose request head has arrived whole (it is still
// unread, in the socket). Reads and writes wait for the socket at most
// `wait_seconds` each, and reads stop for good at the read deadline and past
// the read limit, so a slow or endless body cannot hold a thread.
//
// One thread at a time uses a connection. Destroying it closes the socket.
class GateConnection {
 public:
  GateConnection(const GateConnection&) = delete;
  GateConnection& operator=(const GateConnection&) = delete;
  ~GateConnection();

  // The request head as it arrived, ending in its blank line.
  const std::string& head() const { return head_; }
  int fd() const { return fd_; }

  // Bytes read; 0 at the end of the stream; -1 on an error, a wait that
  // timed out, past the read deadline or past the read limit.
  long read(char* data, size_t size);
  // Bytes written (all of them) or -1.
  long write(const char* data, size_t size);
  bool wait_readable() const;
  bool wait_writable() const;
  // Bytes read from the socket that no read() has taken yet.
  size_t buffered() const { return end_ - begin_; }

  // Ends the answer (the peer reads its end) and reads what the peer still
  // sends, for at most `seconds` and `max_bytes`, before the socket closes:
  // closing with a body unread would reset the connection and could lose
  // the answer on its way.
  void finish(double seconds, size_t max_bytes);

  // REQUIRES: called before the first read.
  void set_read_limits(double deadline_seconds_from_now, size_t max_bytes);

  void remote_address(std::string* ip, int* port) const;
  void local_address(std::string* ip, int* port) const;

 private:
  friend class ConnectionGate;
  GateConnection(ConnectionGate* gate, int fd, std::string head, double wait_seconds);
  // The socket, which the caller now owns.
  int release();

  ConnectionGate* gate_;
  int fd_;
  std::string head_;
  double wait_seconds_;
  double read_deadline_ = 0;  // CLOCK_MONOTONIC seconds; 0 for none
  size_t read_limit_ = static_cast<size_t>(-1);
  size_t read_total_ = 0;
  char buffer_[4096];
  size_t begin_ = 0;
  size_t end_ = 0;
};

// Accepts connections on a listening socket and holds each one, without a
// thread, until its request head has arrived whole; only then is it handed
// to `handler` on a worker thread. Idle and slow connections therefore cost
// a file descriptor, not a thread: at most `max_waiting` are held (the one
// that has waited longest is closed to make room), and each must complete
// its head within `head_seconds` of its accept or of its previous response.
// A head longer than `max_head_bytes` closes the connection.
//
// start() and stop() belong to the thread that made the gate; resume() may
// be called from the handler on any worker thread.
class ConnectionGate {
 public:
  struct Limits {
    size_t max_waiting = 256;
    double head_seconds = 10.0;
    size_t max_head_bytes = 32 * 1024;
    // Each open event stream keeps a worker for as long as its page is open.
    size_t max_workers = 64;
    // How long one read or write waits for the socket.
    double wait_seconds = 5.0;
  };
  // Runs on a worker thread; it may hand the connection back with resume()
  // to wait for its next request, or let it go to close it.
  using Handler = std::function<void(std::unique_ptr<GateConnection>)>;

  // Takes the listening socket `listen_fd` and closes it in stop().
  ConnectionGate(int listen_fd, Limits limits, Handler handler);
  ConnectionGate(const ConnectionGate&) = delete;
  ConnectionGate& operator=(const ConnectionGate&) = delete;
  ~ConnectionGate();

  [[nodiscard]] bool start(std::string* error);
  // Stops accepting, closes every held connection, cuts the ones being
  // served short and waits for the workers; idempotent.
  void stop();
  // Keeps a served connection open for its next request.
  void resume(std::unique_ptr<GateConnection> connection);

 private:
  friend class GateConnection;
  struct Waiting;

  void run_loop();
  void run_worker();
  void hand_over(std::unique_ptr<GateConnection> connection);
  void forget(int fd);

  const int listen_fd_;
  const Limits limits_;
  const Handler handler_;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;
  std::thread loop_thread_;

  std::mutex lock_;
  std::condition_variable work_ready_;
  bool stopping_ = false;                                 // Guarded by lock_.
  std::deque<std::unique_ptr<GateConnection>> queue_;     // Guarded by lock_.
  std::vector<std::unique_ptr<GateConnection>> resumed_;  // Guarded by lock_.
  std::set<int> serving_;                                 // Guarded by lock_.
  std::vector<std::thread> workers_;                      // Guarded by lock_.
  size_t idle_workers_ = 0;                               // Guarded by lock_.
};

}  // namespace platform

#endif  // PLATFORM_CONNECTION_GATE_H_
