#ifndef PLATFORM_SIGNALS_H_
#define PLATFORM_SIGNALS_H_

namespace platform {

// Holds back the signals that end a process from the terminal or the system
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) from the calling thread while it lives,
// so that work which must not be cut in half (saving a result pair) finishes
// first. A held-back signal stays pending; take_pending() collects it, and
// the destructor restores the thread's previous mask (a signal still pending
// is then delivered as usual).
//
// Only the thread that made it may use it. It holds a signal back from the
// whole process only while no other thread could take it: make it when the
// calling thread is the only one running.
class DeferredSignals {
 public:
  DeferredSignals();
  DeferredSignals(const DeferredSignals&) = delete;
  DeferredSignals& operator=(const DeferredSignals&) = delete;
  ~DeferredSignals();

  // Removes one held-back signal from the pending set and returns its number;
  // 0 when none has arrived. Never waits.
  int take_pending();

 private:
  unsigned char old_mask_[128];  // the caller's sigset_t, kept opaque here
};

// Ends the process by `signal_number` with the signal's default action, so
// that the parent sees the status the signal gives.
[[noreturn]] void die_by_signal(int signal_number);

// Makes writes to a closed pipe fail with EPIPE instead of ending the
// process, so that a command can finish its work and report the write error.
void ignore_broken_pipes();

}  // namespace platform

#endif  // PLATFORM_SIGNALS_H_
