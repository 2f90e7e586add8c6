/*
 * Runs one triad over three arrays of its own, after the constructor fills a with 1 and b with 2.
 */
#include "corvalane/workload/stream_task.h"

#include <algorithm>

#include "base/check.h"
#include "corvalane/workload/stream_kernels.h"

StreamTask::StreamTask(size_t N) : n_(N), a_(N, 16), b_(N, 16), c_(N, 16) {
  CV_CHECK(N % 16 == 0);
  std::fill_n(a_.data(), n_, 1.0f);
  std::fill_n(b_.data(), n_, 2.0f);
}

void StreamTask::run() {
  stream_triad(a_.data(), b_.data(), c_.data(), 3.0f, n_);
}
