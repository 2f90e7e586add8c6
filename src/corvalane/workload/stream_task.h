#ifndef CORVALANE_WORKLOAD_STREAM_TASK_H_
#define CORVALANE_WORKLOAD_STREAM_TASK_H_

#include <cstddef>

#include "base/aligned_array.h"

// One stream triad over three arrays of its own, as a repeatable unit of load
// for the endurance runs. A task belongs to one thread at a time.
class StreamTask {
 public:
  // REQUIRES: N is a multiple of 16 (the program stops otherwise). Throws
  // std::bad_alloc when the arrays cannot be allocated.
  explicit StreamTask(size_t N);
  StreamTask(const StreamTask&) = delete;
  StreamTask& operator=(const StreamTask&) = delete;

  // c = b + 3 a once; every element of c becomes 5.0. Repeatable.
  void run();

  size_t size() const { return n_; }
  const float* c() const { return c_.data(); }

 private:
  size_t n_;
  AlignedArray<float> a_;
  AlignedArray<float> b_;
  AlignedArray<float> c_;
};

#endif  // CORVALANE_WORKLOAD_STREAM_TASK_H_
