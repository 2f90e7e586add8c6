#ifndef PLATFORM_NAMED_THREAD_H_
#define PLATFORM_NAMED_THREAD_H_

#include <functional>
#include <string>
#include <system_error>
#include <thread>

namespace platform {

// Starts `body` on a new thread that has a role ("result writer",
// "operation queue"). When the system refuses the thread (a thread limit, no
// memory), throws std::system_error whose what() says which thread could not
// start and why: "could not start result writer thread: Resource temporarily
// unavailable". Any thread may call it.
std::thread start_thread(const std::string& role, std::function<void()> body);

// The failure start_thread throws, for a thread started otherwise
// (pthread_create's errno value).
std::system_error thread_start_error(const std::string& role, int error);

}  // namespace platform

#endif  // PLATFORM_NAMED_THREAD_H_
