#ifndef PLATFORM_THREAD_PRIMITIVES_H_
#define PLATFORM_THREAD_PRIMITIVES_H_

#include <atomic>
#include <cstdint>

namespace platform {

// Sleeping on a 32-bit word of this process and waking its sleepers, the
// kernel's futex behind them, for synchronisation objects that keep their own
// state in atomics and only sleep when they must (base's Barrier).
//
// Every result is checked: a call the kernel refuses for any reason but the
// expected ones (the word had already changed, a signal came) prints
// "<call> failed: <reason>" on standard error and ends the program, in every
// build, since a synchronisation object that cannot sleep or wake has no
// correct way to go on. Any thread may call them, on any number of words.

// Sleeps while `*word` holds `expected`. Returns at once when it does not,
// once woken, and also spuriously (a signal): the caller tests its condition
// again after every return.
void wait_on_word(const std::atomic<uint32_t>* word, uint32_t expected);

// Wakes every thread sleeping in wait_on_word on `word`. Cheap to call but
// not free: a caller that knows nobody sleeps skips it.
void wake_all_on_word(const std::atomic<uint32_t>* word);

namespace internal {

// The check both calls make of the kernel's answer: `result` as the system
// call returned it, `error_number` errno after it. Returns when it is a
// success, or for wait_on_word an early return (EAGAIN, EINTR); otherwise
// reports `call` and the reason and aborts.
void check_word_call(long result, int error_number, const char* call);

}  // namespace internal

}  // namespace platform

#endif  // PLATFORM_THREAD_PRIMITIVES_H_
