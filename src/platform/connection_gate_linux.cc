/*
 * Runs the gate with one epoll loop thread and a pool of worker threads. The loop accepts
 * nonblocking sockets, registers each one edge-triggered, and peeks at it with MSG_PEEK until
 * head_length finds the blank line. The head stays in the socket, and the connection goes through
 * hand_over into queue_, where run_worker takes it and calls the handler. resume() puts a served
 * connection on resumed_ and writes the eventfd, and the loop then waits on that socket again.
 * lock_ guards what the loop, the workers and stop() share; serving_ lets stop() shut down sockets
 * that workers block on.
 */
#include "platform/connection_gate.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <list>
#include <system_error>
#include <unordered_map>

#include "platform/named_thread.h"

namespace platform {

namespace {

// The kernel's queue of connections not yet accepted: the loop drains it
// at once, so it only has to take a burst.
constexpr int kListenBacklog = 512;
// How long accepting pauses when the process is out of descriptors.
constexpr int kAcceptPauseMs = 100;

// The same clock serves read deadlines and waiting times, and as a double its values can be
// subtracted directly.
double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Non-positive means an immediate check. Otherwise one millisecond is added so a poll does not
// wake just short of a deadline, and the result is capped at one hour: 0.0004 s gives 1 ms, 10 s
// gives 10001 ms.
int to_poll_ms(double seconds) {
  if (seconds <= 0)
    return 0;
  return static_cast<int>(std::min(seconds * 1000.0 + 1.0, 3600.0 * 1000.0));
}

// Retries on EINTR with the full timeout again. The result is true whenever poll reports the
// descriptor, error and hang-up conditions included, and false on a timeout or a poll failure.
bool wait_for(int fd, short events, double seconds) {
  pollfd entry{fd, events, 0};
  for (;;) {
    const int ready = poll(&entry, 1, to_poll_ms(seconds));
    if (ready < 0 && errno == EINTR)
      continue;
    return ready > 0;
  }
}

// The length of the head in `data` through its blank line, or 0 when the
// blank line has not arrived yet.
size_t head_length(std::string_view data) {
  const size_t crlf = data.find("\r\n\r\n");
  const size_t lf = data.find("\n\n");
  size_t end = std::string_view::npos;
  if (crlf != std::string_view::npos)
    end = crlf + 4;
  // A CRLF head never holds two adjacent LFs, so this only matters for bare-LF or mixed endings;
  // npos is the largest size_t, so min also covers the no-CRLF case. For "a\n\nb\r\n\r\n" the
  // result is min(8, 3) = 3.
  if (lf != std::string_view::npos)
    end = std::min(end, lf + 2);
  return end == std::string_view::npos ? 0 : end;
}

void address_of(int fd, bool remote, std::string* ip, int* port) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  const int got = remote ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                         : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ip->clear();
  *port = 0;
  // When the lookup fails, or the family is neither IPv4 nor IPv6, ip stays empty and port 0,
  // because text is zero-filled.
  if (got != 0)
    return;
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    *port = ntohs(v4->sin_port);
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    *port = ntohs(v6->sin6_port);
  }
  *ip = text;
}

}  // namespace

// gate_ stays null until hand_over registers the connection, so destroying it before then leaves
// serving_ untouched.
GateConnection::GateConnection(ConnectionGate* gate, int fd, std::string head, double wait_seconds)
    : gate_(gate), fd_(fd), head_(std::move(head)), wait_seconds_(wait_seconds) {}

GateConnection::~GateConnection() {
  // Leave the gate's list first: once closed, the number may be reused.
  if (gate_ != nullptr)
    gate_->forget(fd_);
  // release() sets fd_ to -1, so a connection whose socket the loop took back closes nothing here.
  if (fd_ >= 0)
    close(fd_);
}

// Once gate_ has been cleared by resume(), this leaves the destructor nothing to close or report,
// and the loop owns the descriptor.
int GateConnection::release() {
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

// The deadline is absolute on the monotonic clock. The limit counts every byte received by read(),
// which is why both must be set before the first read.
void GateConnection::set_read_limits(double deadline_seconds_from_now, size_t max_bytes) {
  read_deadline_ = monotonic_seconds() + deadline_seconds_from_now;
  read_limit_ = max_bytes;
}

// Serves from buffer_ first and calls recv only when it is empty. Each recv asks for no more than
// the room left under read_limit_: with a limit of 5000 and 4096 already read, the next recv asks
// for 904.
long GateConnection::read(char* data, size_t size) {
  if (size == 0)
    return 0;
  if (begin_ == end_) {
    // Once the limit is reached, reads fail instead of reporting end of stream, so a body past the
    // limit is an error to the caller.
    if (read_total_ >= read_limit_)
      return -1;
    begin_ = end_ = 0;
    for (;;) {
      const size_t room = std::min(sizeof buffer_, read_limit_ - read_total_);
      const ssize_t got = recv(fd_, buffer_, room, 0);
      if (got > 0) {
        end_ = static_cast<size_t>(got);
        read_total_ += end_;
        break;
      }
      // The peer closed its side, passed on as end of stream.
      if (got == 0)
        return 0;
      if (errno == EINTR)
        continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK)
        return -1;
      // Each wait is the shorter of wait_seconds_ and the time left to the deadline; a deadline
      // already past fails at once without polling.
      double wait = wait_seconds_;
      if (read_deadline_ > 0)
        wait = std::min(wait, read_deadline_ - monotonic_seconds());
      if (wait <= 0 || !wait_for(fd_, POLLIN, wait))
        return -1;
    }
  }
  const size_t taken = std::min(size, end_ - begin_);
  std::memcpy(data, buffer_ + begin_, taken);
  begin_ += taken;
  return static_cast<long>(taken);
}

// MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE. A send of 0, or a
// wait for room that times out, fails the whole call with -1 even when some bytes already went
// out.
long GateConnection::write(const char* data, size_t size) {
  size_t sent = 0;
  while (sent < size) {
    const ssize_t put = send(fd_, data + sent, size - sent, MSG_NOSIGNAL);
    if (put > 0) {
      sent += static_cast<size_t>(put);
      continue;
    }
    if (put < 0 && errno == EINTR)
      continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        wait_for(fd_, POLLOUT, wait_seconds_)) {
      continue;
    }
    return -1;
  }
  return static_cast<long>(sent);
}

// Closing only the write side gives the peer its end of stream while its remaining bytes can still
// be read and thrown away. The loop stops at the peer's end, an error, the byte cap or the
// deadline, whichever comes first.
void GateConnection::finish(double seconds, size_t max_bytes) {
  shutdown(fd_, SHUT_WR);
  const double deadline = monotonic_seconds() + seconds;
  size_t discarded = 0;
  char sink[4096];
  while (discarded < max_bytes) {
    const ssize_t got = recv(fd_, sink, sizeof sink, 0);
    if (got > 0) {
      discarded += static_cast<size_t>(got);
      continue;
    }
    if (got == 0)
      return;
    if (errno == EINTR)
      continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK)
      return;
    const double left = deadline - monotonic_seconds();
    if (left <= 0 || !wait_for(fd_, POLLIN, left))
      return;
  }
}

// Bytes already in buffer_ count as readable without polling.
bool GateConnection::wait_readable() const {
  return begin_ != end_ || wait_for(fd_, POLLIN, wait_seconds_);
}

bool GateConnection::wait_writable() const {
  return wait_for(fd_, POLLOUT, wait_seconds_);
}

void GateConnection::remote_address(std::string* ip, int* port) const {
  address_of(fd_, true, ip, port);
}

void GateConnection::local_address(std::string* ip, int* port) const {
  address_of(fd_, false, ip, port);
}

// A connection the loop holds until its head is whole.
struct ConnectionGate::Waiting {
  int fd;
  // Monotonic seconds at accept or at resume; the head time is counted from here.
  double since;
};

ConnectionGate::ConnectionGate(int listen_fd, Limits limits, Handler handler)
    : listen_fd_(listen_fd), limits_(limits), handler_(std::move(handler)) {}

ConnectionGate::~ConnectionGate() {
  // stop() returns at once when it has already run, so an earlier explicit stop leaves nothing to
  // do here.
  stop();
}

bool ConnectionGate::start(std::string* error) {
  // A larger backlog than the one the socket was made with: a burst of
  // connections must wait in the kernel, not be refused.
  // The loop accepts until the queue is empty, which a blocking socket
  // would never say.
  const int flags = fcntl(listen_fd_, F_GETFL);
  if (flags < 0 || fcntl(listen_fd_, F_SETFL, flags | O_NONBLOCK) != 0) {
    *error = std::string("fcntl failed: ") + std::strerror(errno);
    return false;
  }
  if (listen(listen_fd_, kListenBacklog) != 0) {
    *error = std::string("listen failed: ") + std::strerror(errno);
    return false;
  }
  epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Whatever was created stays in the members, so stop() still closes it after a failure here.
  if (epoll_fd_ < 0 || wake_fd_ < 0) {
    *error = std::string("epoll_create1 or eventfd failed: ") + std::strerror(errno);
    return false;
  }
  epoll_event listen_event{};
  listen_event.events = EPOLLIN;
  listen_event.data.fd = listen_fd_;
  epoll_event wake_event{};
  wake_event.events = EPOLLIN;
  wake_event.data.fd = wake_fd_;
  if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, listen_fd_, &listen_event) != 0 ||
      epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &wake_event) != 0) {
    *error = std::string("epoll_ctl failed: ") + std::strerror(errno);
    return false;
  }
  // A std::system_error from start_thread is reported through *error instead of escaping.
  try {
    loop_thread_ = start_thread("server gate", [this] { run_loop(); });
  } catch (const std::system_error& e) {
    *error = e.what();
    return false;
  }
  return true;
}

// The order matters. First mark stopping and cut served sockets under the lock, then wake the
// workers and the loop, and join the loop so that nothing more is handed over. Only then join the
// workers, and last destroy the leftovers and close the descriptors.
void ConnectionGate::stop() {
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_)
      return;
    stopping_ = true;
    // Wakes every worker blocked on a connection it serves.
    for (int fd : serving_)
      shutdown(fd, SHUT_RDWR);
  }
  work_ready_.notify_all();
  if (wake_fd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
  }
  if (loop_thread_.joinable())
    loop_thread_.join();
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Joining happens outside the lock, because a worker returning from its handler takes lock_ in
    // run_worker, resume or forget.
    workers.swap(workers_);
  }
  for (std::thread& worker : workers)
    worker.join();
  std::deque<std::unique_ptr<GateConnection>> queued;
  std::vector<std::unique_ptr<GateConnection>> resumed;
  {
    std::lock_guard<std::mutex> hold(lock_);
    queued.swap(queue_);
    resumed.swap(resumed_);
  }
  // Queued connections still have gate_ set, so their destructors call forget, which takes lock_;
  // that is why they are destroyed only after the lock is released.
  queued.clear();
  resumed.clear();
  if (epoll_fd_ >= 0)
    close(epoll_fd_);
  if (wake_fd_ >= 0)
    close(wake_fd_);
  epoll_fd_ = wake_fd_ = -1;
  // Closed unconditionally, even if start() failed or never ran.
  close(listen_fd_);
}

void ConnectionGate::resume(std::unique_ptr<GateConnection> connection) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    // The connection is destroyed when this call returns, after the lock is released, which its
    // forget call needs.
    if (stopping_)
      return;  // closes it
    serving_.erase(connection->fd_);
    // Detached so that release in the loop and the later destruction do not touch serving_;
    // hand_over sets both again when the next head arrives.
    connection->gate_ = nullptr;
    resumed_.push_back(std::move(connection));
  }
  // Wakes epoll_wait so the loop picks up resumed_.
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t ignored = ::write(wake_fd_, &one, sizeof one);
}

void ConnectionGate::forget(int fd) {
  // Erasing a number that is absent has no effect.
  std::lock_guard<std::mutex> hold(lock_);
  serving_.erase(fd);
}

void ConnectionGate::hand_over(std::unique_ptr<GateConnection> connection) {
  // Declared before the lock, so a refused connection closes after it is
  // released (closing takes the lock).
  std::unique_ptr<GateConnection> refused;
  std::lock_guard<std::mutex> hold(lock_);
  if (stopping_)
    return;
  // Lets stop() shut this socket down while a worker blocks on it.
  serving_.insert(connection->fd_);
  connection->gate_ = this;
  queue_.push_back(std::move(connection));
  // Every queued connection needs a worker of its own: one that serves an
  // event stream is not coming back.
  if (queue_.size() > idle_workers_ && workers_.size() < limits_.max_workers) {
    try {
      workers_.push_back(start_thread("server worker", [this] { run_worker(); }));
      // A new worker counts as idle until it takes a connection. With 0 idle and 1 queued, one
      // worker starts; a second connection queued before that worker runs sees 2 > 1 and starts
      // another.
      ++idle_workers_;
    } catch (const std::system_error& e) {
      // Said on the gate's own thread, which has no caller to tell. With no
      // worker at all the connection would wait for ever: it is closed.
      std::fprintf(stderr, "%s\n", e.what());
      if (workers_.empty()) {
        refused = std::move(queue_.back());
        queue_.pop_back();
        return;
      }
    }
  }
  // When workers are at max_workers and none is idle, the connection waits in queue_ until some
  // handler returns.
  work_ready_.notify_one();
}

// Holds lock_ except while the handler runs, keeping idle_workers_ in step with what hand_over
// compares. A worker exits only on stopping_, even with connections still queued; stop() destroys
// those.
void ConnectionGate::run_worker() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    work_ready_.wait(hold, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_)
      return;
    std::unique_ptr<GateConnection> connection = std::move(queue_.front());
    queue_.pop_front();
    --idle_workers_;
    hold.unlock();
    handler_(std::move(connection));
    hold.lock();
    ++idle_workers_;
  }
}

void ConnectionGate::run_loop() {
  // Oldest first; every connection gets the same time for its head, so this
  // is also the order of their deadlines.
  std::list<Waiting> waiting;
  // Gives drop and look_at the list position of a descriptor without a search.
  std::unordered_map<int, std::list<Waiting>::iterator> by_fd;
  // One buffer, reused for every peek; a peek that fills it without a blank line marks the head as
  // too long.
  std::string peeked(limits_.max_head_bytes, '\0');
  double accept_paused_until = 0;

  auto drop = [&](int fd) {
    auto found = by_fd.find(fd);
    if (found == by_fd.end())
      return;
    // Removed from epoll before the close, while the number still refers to this socket.
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    close(fd);
    waiting.erase(found->second);
    by_fd.erase(found);
  };
  auto hold_connection = [&](int fd) {
    // With max_waiting 256, the 257th connection closes the longest waiter. The empty check keeps
    // a limit of 0 from reading an empty list.
    if (waiting.size() >= limits_.max_waiting && !waiting.empty())
      drop(waiting.front().fd);
    // Edge-triggered: the loop looks again only when more bytes arrive.
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP | EPOLLET;
    event.data.fd = fd;
    // A failed registration closes the new socket instead of holding it.
    if (epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event) != 0) {
      close(fd);
      return;
    }
    waiting.push_back(Waiting{fd, monotonic_seconds()});
    by_fd[fd] = std::prev(waiting.end());
  };
  // Peeks instead of reading, so the whole head stays in the socket for the handler; a partial
  // head leaves the connection waiting.
  auto look_at = [&](int fd) {
    if (by_fd.count(fd) == 0)
      return;
    const ssize_t got = recv(fd, peeked.data(), peeked.size(), MSG_PEEK);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
      return;
    // 0 is the peer closing before its head is complete; every other error closes the connection
    // too.
    if (got <= 0) {
      drop(fd);
      return;
    }
    const size_t length = head_length(std::string_view(peeked.data(), static_cast<size_t>(got)));
    if (length == 0) {
      if (static_cast<size_t>(got) >= limits_.max_head_bytes)
        drop(fd);
      return;
    }
    auto found = by_fd.find(fd);
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
    waiting.erase(found->second);
    by_fd.erase(found);
    // The descriptor has already left epoll and the list, so the loop sees it again only if resume
    // returns it.
    hand_over(std::unique_ptr<GateConnection>(
        new GateConnection(nullptr, fd, peeked.substr(0, length), limits_.wait_seconds)));
  };

  std::vector<epoll_event> events(64);
  for (;;) {
    const double now = monotonic_seconds();
    // Each pass first closes every connection whose head time is up: one accepted at 100.0 with
    // head_seconds 10 goes on the first pass at or after 110.0.
    while (!waiting.empty() && waiting.front().since + limits_.head_seconds <= now) {
      drop(waiting.front().fd);
    }
    // Restores EPOLLIN on the listening socket once an accept pause is over.
    if (accept_paused_until > 0 && now >= accept_paused_until) {
      accept_paused_until = 0;
      epoll_event listen_event{};
      listen_event.events = EPOLLIN;
      listen_event.data.fd = listen_fd_;
      epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, listen_fd_, &listen_event);
    }
    // The timeout is the nearer of the oldest head deadline and the end of an accept pause; with
    // neither, epoll_wait blocks until an event or a wake-up.
    double wait = -1;
    if (!waiting.empty())
      wait = waiting.front().since + limits_.head_seconds - now;
    if (accept_paused_until > 0) {
      const double pause = accept_paused_until - now;
      wait = wait < 0 ? pause : std::min(wait, pause);
    }
    const int count = epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()),
                                 wait < 0 ? -1 : to_poll_ms(wait));
    // After EINTR count is negative, so the event loop is skipped and the deadlines are checked
    // again; any other failure ends the loop.
    if (count < 0 && errno != EINTR)
      break;
    {
      std::lock_guard<std::mutex> hold(lock_);
      // stop() sets stopping_ before it writes the eventfd, so the loop ends here without handling
      // the wake event.
      if (stopping_)
        break;
    }
    for (int i = 0; i < count; ++i) {
      const int fd = events[i].data.fd;
      if (fd == wake_fd_) {
        uint64_t value = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(wake_fd_, &value, sizeof value);
        std::vector<std::unique_ptr<GateConnection>> resumed;
        {
          std::lock_guard<std::mutex> hold(lock_);
          resumed.swap(resumed_);
        }
        for (auto& connection : resumed) {
          // Bytes already read belong to a next request nobody parses: a
          // client that pipelines loses its connection.
          if (connection->buffered() != 0)
            continue;
          // The socket rejoins the waiting list with a fresh start time, and the emptied object is
          // destroyed without closing it.
          hold_connection(connection->release());
        }
      } else if (fd == listen_fd_) {
        for (;;) {
          const int accepted = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
          if (accepted >= 0) {
            hold_connection(accepted);
            continue;
          }
          if (errno == EINTR || errno == ECONNABORTED)
            continue;
          // Out of descriptors while others still wait: the oldest waiter is closed to free one,
          // and the accept is retried.
          if ((errno == EMFILE || errno == ENFILE) && !waiting.empty()) {
            drop(waiting.front().fd);
            continue;
          }
          if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Nothing of ours to close: stop listening for a moment rather
            // than spin on a queue that cannot be drained.
            epoll_event paused{};
            paused.data.fd = listen_fd_;
            // With an empty event mask the socket stays registered but reports no new connections
            // until the top of the loop restores EPOLLIN.
            epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, listen_fd_, &paused);
            accept_paused_until = monotonic_seconds() + kAcceptPauseMs / 1000.0;
          }
          // EAGAIN, or any error not handled above, ends this round of accepting.
          break;
        }
      } else {
        look_at(fd);
      }
    }
  }
  // Only sockets still waiting are closed here; connections already handed over belong to the
  // queue or the workers.
  for (const Waiting& entry : waiting)
    close(entry.fd);
}

}  // namespace platform
