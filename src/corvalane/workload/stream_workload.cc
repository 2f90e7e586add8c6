#include "corvalane/workload/stream_workload.h"

#include <algorithm>

#include "base/alloc.h"
#include "base/check.h"
#include "corvalane/workload/stream_kernels.h"
#include "sysinfo/sysinfo.h"

namespace {

float* alloc_floats(uint64_t n) {
  void* block = cv_alloc_impl(n * sizeof(float), 16);
  CV_CHECK(block != nullptr);
  return static_cast<float*>(block);
}

}  // namespace

Workload* StreamWorkload::factory(const WorkloadParameters* params,
                                  const WorkloadOptions* options) {
  return new StreamWorkload(params, options, array_length(memory_size(), options->size_class));
}

uint64_t StreamWorkload::array_length(uint64_t memory_bytes, uint32_t size_class) {
  switch (size_class) {
    case 0:
      return (memory_bytes >> 24) < 25 ? 2097152 : 5242880;
    case 1:
      return (memory_bytes >> 23) < 125 ? 10485760 : 20971520;
  }
  return 0;
}

StreamWorkload::StreamWorkload(const WorkloadParameters* params, const WorkloadOptions* options,
                               uint64_t length)
    : Workload(params, options, &Workload::memory_governor),
      length_(length),
      buffers_(thread_count(), nullptr) {}

StreamWorkload::~StreamWorkload() {
  for (Buffers* buffers : buffers_) {
    if (!buffers) continue;
    cv_free(buffers->a);
    cv_free(buffers->b);
    cv_free(buffers->c);
    delete buffers;
  }
}

void StreamWorkload::initialize(int tid) {
  auto* buffers = new Buffers;
  buffers->n = length_;
  buffers->a = alloc_floats(length_);
  buffers->b = alloc_floats(length_);
  buffers->c = alloc_floats(length_);
  std::fill_n(buffers->a, length_, 1.0f);
  std::fill_n(buffers->b, length_, 2.0f);
  buffers_[tid] = buffers;
}

void StreamWorkload::worker(int tid) {
  Buffers& buf = *buffers_[tid];
  for (uint64_t r = 0; r < repetitions_; ++r) {
    switch (params()->type) {
      case kWorkloadStreamCopy:
        stream_copy(buf.a, buf.c, buf.n);
        break;
      case kWorkloadStreamScale:
        stream_scale(buf.a, buf.c, buf.scalar, buf.n);
        break;
      case kWorkloadStreamAdd:
        stream_add(buf.a, buf.b, buf.c, buf.n);
        break;
      case kWorkloadStreamTriad:
        stream_triad(buf.a, buf.b, buf.c, buf.scalar, buf.n);
        break;
      default:
        CV_SOFT_CHECK(false);
        return;
    }
  }
}

uint64_t StreamWorkload::compute_work() const {
  uint64_t bytes_per_element;
  switch (params()->type) {
    case kWorkloadStreamCopy:
    case kWorkloadStreamScale:
      bytes_per_element = 8;
      break;
    case kWorkloadStreamAdd:
    case kWorkloadStreamTriad:
      bytes_per_element = 12;
      break;
    default:
      CV_SOFT_CHECK(false);
      bytes_per_element = 4;
      break;
  }
  return static_cast<uint64_t>(thread_count()) * length_ * repetitions_ * bytes_per_element;
}
