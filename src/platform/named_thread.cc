/*
 * Starts threads so that a refusal is thrown again as a system_error naming the thread's role and
 * keeping the system's error code.
 */
#include "platform/named_thread.h"

#include <utility>

namespace platform {

std::system_error thread_start_error(const std::string& role, int error) {
  // system_error's what() ends in ": " and the reason.
  return std::system_error(error, std::generic_category(), "could not start " + role + " thread");
}

std::thread start_thread(const std::string& role, std::function<void()> body) {
  try {
    return std::thread(std::move(body));
  } catch (const std::system_error& e) {
    // Only the error number is kept, and it is read again in the generic category.
    throw thread_start_error(role, e.code().value());
  }
}

}  // namespace platform
