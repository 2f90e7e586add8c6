#include "corvalane/workload/stream_task.h"

#include <algorithm>

#include "base/alloc.h"
#include "base/check.h"
#include "corvalane/workload/stream_kernels.h"

namespace {

float* alloc_floats(size_t n) {
  void* block = cv_alloc_impl(n * sizeof(float), 16);
  CV_CHECK(block != nullptr);
  return static_cast<float*>(block);
}

}  // namespace

StreamTask::StreamTask(size_t N)
    : n_(N), a_(alloc_floats(N)), b_(alloc_floats(N)), c_(alloc_floats(N)) {
  CV_CHECK(N % 16 == 0);
  std::fill_n(a_, n_, 1.0f);
  std::fill_n(b_, n_, 2.0f);
}

StreamTask::~StreamTask() {
  cv_free(a_);
  cv_free(b_);
  cv_free(c_);
}

void StreamTask::run() { stream_triad(a_, b_, c_, 3.0f, n_); }
