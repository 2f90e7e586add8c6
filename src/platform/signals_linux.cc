/*
 * Blocks SIGINT, SIGTERM, SIGHUP and SIGQUIT on the calling thread for a DeferredSignals object's
 * lifetime and keeps the old mask as raw bytes in its opaque field. take_pending() polls for a
 * held signal without waiting, and the other two functions change process-wide signal actions.
 */
#include "platform/signals.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace platform {

namespace {

static_assert(sizeof(sigset_t) <= 128, "DeferredSignals keeps the mask in 128 bytes");

sigset_t deferred_set() {
  sigset_t set;
  sigemptyset(&set);
  for (const int number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    sigaddset(&set, number);
  return set;
}

}  // namespace

DeferredSignals::DeferredSignals() {
  const sigset_t set = deferred_set();
  sigset_t old;
  pthread_sigmask(SIG_BLOCK, &set, &old);
  std::memcpy(old_mask_, &old, sizeof(old));
}

DeferredSignals::~DeferredSignals() {
  sigset_t old;
  std::memcpy(&old, old_mask_, sizeof(old));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

int DeferredSignals::take_pending() {
  const sigset_t set = deferred_set();
  const timespec no_wait{};
  // A zero timeout makes sigtimedwait poll: when nothing in the set is pending it returns -1 at
  // once, which maps to 0.
  const int number = sigtimedwait(&set, nullptr, &no_wait);
  return number > 0 ? number : 0;
}

void die_by_signal(int signal_number) {
  // Restores the default action and unblocks the signal, which a DeferredSignals may hold back, so
  // raise() acts on it at once.
  signal(signal_number, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);
  // Only reached for a signal whose default action does not end the process.
  std::_Exit(128 + signal_number);
}

void ignore_broken_pipes() {
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace platform
