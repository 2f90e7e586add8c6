#ifndef BASE_BARRIER_H_
#define BASE_BARRIER_H_

#include <atomic>
#include <chrono>
#include <cstdint>

// A reusable meeting point for `threshold` worker threads plus one
// coordinator. Built with n, it releases on the (n + 1)-th arrival: arrivals
// 1 to n block, arrival n + 1 wakes them all and returns at once, and every
// later arrival passes straight through until reset() rearms it. So
// Barrier(0) never blocks.
//
// The usual cycle, with workers and a coordinator meeting at a pair of
// barriers: the coordinator waits on the start barrier and resets it, the
// workers run, then the coordinator waits on the end barrier and resets it.
// Nobody can reach a barrier again before its reset, because the other
// barrier of the pair stands in between.
//
// A blocked arrival first spins for up to `spin` (yielding the processor to
// any other runnable thread as it polls), then sleeps. Waking a sleeping
// thread takes tens to hundreds of microseconds, more on a virtual machine
// whose idle processors halt, and the sleepers wake one after another; a
// thread still spinning leaves as soon as the release comes. So a barrier
// that parties reach shortly before its release (workers parked between two
// short timed iterations) spins, and one that may be waited on for long
// (while others work) does not: a spinning party there would compete with
// the working ones for processors.
//
// Sleeping and waking go through the platform's word primitives
// (platform/thread_primitives.h), which check what the kernel answers. The
// releasing arrival wakes only when a party sleeps, so a release that finds
// every party still spinning makes no system call.
//
// wait() may be called from any number of threads at once. Everything a party
// wrote before its arrival is visible to every party after it has passed
// (every arrival is a release on the arrival count, and the releasing arrival
// publishes all of them on the release word that the waiters acquire).
class Barrier {
 public:
  explicit Barrier(int threshold, std::chrono::microseconds spin = std::chrono::microseconds(0));
  Barrier(const Barrier&) = delete;
  Barrier& operator=(const Barrier&) = delete;
  // REQUIRES: nobody is waiting.
  ~Barrier();

  void wait();
  // Rearms the barrier: the next threshold arrivals block again.
  void reset();

 private:
  // Returns once release_ has moved on from `arrived_in`.
  void wait_for_release(uint32_t arrived_in);

  std::atomic<int> count_{0};  // Arrivals since the last reset.
  // Advanced by every releasing arrival. A waiter leaves only once it has
  // moved on from the value it saw when it arrived, so neither a spurious
  // wake-up nor a reset (which clears count_) can decide its fate.
  std::atomic<uint32_t> release_{0};
  // Parties about to sleep or sleeping on release_. Sequentially consistent
  // on both sides: a releasing arrival either sees a sleeper and wakes it, or
  // the sleeper's own test (and the kernel's, as it goes to sleep) sees the
  // advanced release_.
  std::atomic<int> sleepers_{0};
  const int threshold_;
  const std::chrono::microseconds spin_;
};

#endif  // BASE_BARRIER_H_
