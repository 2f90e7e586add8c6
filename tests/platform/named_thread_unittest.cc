#include "platform/named_thread.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/connection_gate.h"
#include "platform/event_loop.h"
#include "platform/http_transport.h"
#include "platform/operation_queue.h"

namespace platform {
namespace {

// glibc's text for EAGAIN, which a thread limit gives.
constexpr char kLimit[] = "Resource temporarily unavailable";

// In a death test's child: runs as the unprivileged user "nobody" when root
// (root's threads are not limited), then allows that user no more
// processes than it has, so every thread started from here on is refused.
void become_nobody() {
  if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
    std::_Exit(3);
}
void refuse_new_threads() {
  const rlimit none{1, 1};
  if (setrlimit(RLIMIT_NPROC, &none) != 0)
    std::_Exit(4);
}

// Prints what a start said and ends the child: 0 when it was `expected`.
[[noreturn]] void end_with(const std::string& said, const std::string& expected) {
  std::fprintf(stderr, "said [%s]\n", said.c_str());
  std::_Exit(said == expected ? 0 : 1);
}

std::string thrown_by(const std::function<void()>& start) {
  try {
    start();
  } catch (const std::system_error& e) {
    return e.what();
  }
  return "(no throw)";
}

// A listening socket on a free loopback port.
int loopback_socket(int* port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::_Exit(5);
  }
  *port = ntohs(address.sin_port);
  return fd;
}

TEST(NamedThreadTest, ARefusedThreadIsNamedWithTheReason) {
  EXPECT_STREQ(thread_start_error("result writer", EAGAIN).what(),
               "could not start result writer thread: Resource temporarily unavailable");
  EXPECT_EQ(thread_start_error("result writer", EAGAIN).code().value(), EAGAIN);
  bool ran = false;
  start_thread("test", [&] { ran = true; }).join();
  EXPECT_TRUE(ran);
}

// Each thread the platform layer starts, under a real thread limit.
TEST(NamedThreadTest, EveryThreadSaysWhichCouldNotStart) {
  EXPECT_EXIT(
      {
        become_nobody();
        refuse_new_threads();
        end_with(thrown_by([] { start_thread("test", [] {}).join(); }),
                 std::string("could not start test thread: ") + kLimit);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        become_nobody();
        refuse_new_threads();
        end_with(thrown_by([] { EventLoopThread loop; }),
                 std::string("could not start event loop thread: ") + kLimit);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        become_nobody();
        refuse_new_threads();
        end_with(thrown_by([] { HttpTransport transport{HttpTransport::Options()}; }),
                 std::string("could not start HTTP transport thread: ") + kLimit);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        become_nobody();
        refuse_new_threads();
        int port = 0;
        ConnectionGate gate(loopback_socket(&port), ConnectionGate::Limits(),
                            [](std::unique_ptr<GateConnection>) {});
        std::string error;
        end_with(gate.start(&error) ? "(started)" : error,
                 std::string("could not start server gate thread: ") + kLimit);
      },
      testing::ExitedWithCode(0), "");
}

// An operation that no thread can run finishes at once, saying why; its
// completion runs, so whoever waits for it is told.
TEST(NamedThreadTest, AnOperationNoThreadCanRunFailsAndCompletes) {
  EXPECT_EXIT(
      {
        become_nobody();
        refuse_new_threads();
        OperationQueue queue(OperationQueue::kSerial);
        bool ran = false;
        bool completed = false;
        auto operation = std::make_shared<BlockOperation>([&](BlockOperation&) { ran = true; });
        operation->set_completion([&] { completed = true; });
        queue.add(operation);
        const bool done = operation->is_finished() && completed && !ran;
        end_with(done ? operation->failure() : "(not finished)",
                 std::string("could not start operation queue thread: ") + kLimit);
      },
      testing::ExitedWithCode(0), "");
}

// A connection no worker can serve is closed at once, and the refusal said,
// instead of waiting for ever.
TEST(NamedThreadTest, AConnectionNoWorkerCanServeIsClosed) {
  EXPECT_EXIT(
      {
        become_nobody();
        int port = 0;
        ConnectionGate gate(loopback_socket(&port), ConnectionGate::Limits(),
                            [](std::unique_ptr<GateConnection>) {});
        std::string error;
        if (!gate.start(&error))
          std::_Exit(6);
        refuse_new_threads();
        const int client = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        if (connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
          std::_Exit(7);
        const char kHead[] = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        if (send(client, kHead, sizeof kHead - 1, MSG_NOSIGNAL) != sizeof kHead - 1)
          std::_Exit(8);
        char byte;
        // Closed, not left waiting: the end of the stream, or a reset for
        // the request left unread.
        const ssize_t got = recv(client, &byte, 1, 0);
        std::_Exit(got == 0 || (got < 0 && errno == ECONNRESET) ? 0 : 9);
      },
      testing::ExitedWithCode(0),
      "^could not start server worker thread: Resource temporarily unavailable\n$");
}

}  // namespace
}  // namespace platform
