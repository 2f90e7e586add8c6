#ifndef PLATFORM_SEQUENCE_CHECKER_H_
#define PLATFORM_SEQUENCE_CHECKER_H_

#include <mutex>
#include <thread>

// Checks a class's "loop thread only" contract instead of only stating it.
// A checker is bound to the thread that made it; detach() unbinds it, and
// the next check binds it to the thread that calls it, for objects made on
// one thread and used on another (a result read on a worker, then shown on
// the loop).
//
// The checks run in builds without NDEBUG and in builds that define
// CORVALANE_CHECK_SEQUENCE (the sanitizer tree); elsewhere the checker is
// empty and every check compiles to nothing, so a release build behaves and
// performs as before. A call on the wrong thread prints the file and line of
// the check and aborts.
//
//   class Screen {
//    public:
//     void tap() { CORVALANE_CHECK_SEQUENCE_OF(sequence_checker_); ... }
//    private:
//     platform::SequenceChecker sequence_checker_;
//   };
//
// Any thread may call detach() and the checks; the checker's own state is
// locked.

#if !defined(NDEBUG) || defined(CORVALANE_CHECK_SEQUENCE)
#define CORVALANE_SEQUENCE_CHECKS 1
#else
#define CORVALANE_SEQUENCE_CHECKS 0
#endif

namespace platform {

#if CORVALANE_SEQUENCE_CHECKS

class SequenceChecker {
 public:
  static constexpr bool kEnabled = true;

  SequenceChecker() : bound_(std::this_thread::get_id()) {}
  SequenceChecker(const SequenceChecker&) = delete;
  SequenceChecker& operator=(const SequenceChecker&) = delete;

  // True on the bound thread; a detached checker binds to the caller first.
  bool called_on_valid_sequence() const;
  // The next check binds the checker again.
  void detach();
  // Aborts with "file:line" unless called_on_valid_sequence().
  void check(const char* file, int line) const;

 private:
  mutable std::mutex lock_;
  mutable std::thread::id bound_;  // Guarded by lock_; empty while detached.
};

#define CORVALANE_CHECK_SEQUENCE_OF(checker) (checker).check(__FILE__, __LINE__)

#else

class SequenceChecker {
 public:
  static constexpr bool kEnabled = false;

  SequenceChecker() = default;
  SequenceChecker(const SequenceChecker&) = delete;
  SequenceChecker& operator=(const SequenceChecker&) = delete;

  bool called_on_valid_sequence() const { return true; }
  void detach() {}
  void check(const char*, int) const {}
};

// Names the checker still, so a check compiles the same in every build.
#define CORVALANE_CHECK_SEQUENCE_OF(checker) static_cast<void>(checker)

#endif

}  // namespace platform

#endif  // PLATFORM_SEQUENCE_CHECKER_H_
