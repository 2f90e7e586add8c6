/*
 * Implements the checking SequenceChecker; when CORVALANE_SEQUENCE_CHECKS is 0 the header's empty
 * inline class is used instead and nothing here is compiled.
 */
#include "platform/sequence_checker.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

#if CORVALANE_SEQUENCE_CHECKS

bool SequenceChecker::called_on_valid_sequence() const {
  std::lock_guard<std::mutex> guard(lock_);
  // A default thread id means detached, so the first caller after detach() becomes the bound
  // thread and passes.
  if (bound_ == std::thread::id())
    bound_ = std::this_thread::get_id();
  return bound_ == std::this_thread::get_id();
}

void SequenceChecker::detach() {
  std::lock_guard<std::mutex> guard(lock_);
  bound_ = std::thread::id();
}

void SequenceChecker::check(const char* file, int line) const {
  if (called_on_valid_sequence())
    return;
  std::fprintf(stderr,
               "FATAL %s:%d: called on the wrong thread: this object belongs to another "
               "thread (its loop's)\n",
               file, line);
  // Flushes so the message is written before abort() ends the process.
  std::fflush(stderr);
  std::abort();
}

#endif

}  // namespace platform
