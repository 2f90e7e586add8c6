#ifndef BASE_BARRIER_H_
#define BASE_BARRIER_H_

#include <pthread.h>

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
// wait() may be called from any number of threads at once. Everything a party
// wrote before its arrival is visible to every party after it has passed
// (the arrivals synchronise through the barrier's mutex).
class Barrier {
 public:
  explicit Barrier(int threshold);
  Barrier(const Barrier&) = delete;
  Barrier& operator=(const Barrier&) = delete;
  // REQUIRES: nobody is waiting.
  ~Barrier();

  void wait();
  // Rearms the barrier: the next threshold arrivals block again.
  void reset();

 private:
  int count_ = 0;  // Arrivals since the last reset. Guarded by mutex_.
  const int threshold_;
  // Advanced by every releasing arrival. A waiter leaves only once it has
  // moved on from the value it saw when it arrived, so neither a spurious
  // wake-up nor a reset (which clears count_) can decide its fate.
  uint64_t release_ = 0;  // Guarded by mutex_.
  pthread_mutex_t mutex_;
  pthread_cond_t released_;
};

#endif  // BASE_BARRIER_H_
