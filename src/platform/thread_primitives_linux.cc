#include "platform/thread_primitives.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// The kernel reads the word itself: the atomic must be exactly the 32-bit
// value, with no lock beside it.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t));
static_assert(std::atomic<uint32_t>::is_always_lock_free);

uint32_t* address_of(const std::atomic<uint32_t>* word) {
  return reinterpret_cast<uint32_t*>(const_cast<std::atomic<uint32_t>*>(word));
}

}  // namespace

void wait_on_word(const std::atomic<uint32_t>* word, uint32_t expected) {
  // Private: the words live in this process only, which spares the kernel
  // the shared-mapping lookup.
  const long result =
      ::syscall(SYS_futex, address_of(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
  internal::check_word_call(result, result == -1 ? errno : 0, "futex wait");
}

void wake_all_on_word(const std::atomic<uint32_t>* word) {
  const long result =
      ::syscall(SYS_futex, address_of(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
  internal::check_word_call(result, result == -1 ? errno : 0, "futex wake");
}

namespace internal {

void check_word_call(long result, int error_number, const char* call) {
  if (result != -1)
    return;
  // The word had moved on before the sleep, or a signal cut it short.
  if (error_number == EAGAIN || error_number == EINTR)
    return;
  std::fprintf(stderr, "%s failed: %s\n", call, std::strerror(error_number));
  std::abort();
}

}  // namespace internal

}  // namespace platform
